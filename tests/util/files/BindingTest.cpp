// What scripts can do with the byte buffer and the file utilities, through the real Lua
// state, with the stack left balanced.
#include <gtest/gtest.h>

#include "TestFolder.h"
#include "engine/runtime/World.h"
#include "lua/Bind.h"
#include "lua/ScriptError.h"
#include "lua/State.h"

namespace quill::util {
namespace {

// Each test gets its own interpreter with both modules bound before Start. The destructor body
// runs while state is still alive, so it can compare the stack height with the one noted in the
// constructor.
class FilesBindingTest : public ::testing::Test {
 protected:
  FilesBindingTest() : state(std::make_shared<lua::ScriptLoader>()) {
    state.BindAll({"ByteBuffer", "GameUtilsFiles"});
    state.Start();
    // Noted after Start, so anything that binding and starting leave on the stack belongs to the
    // base and is not counted against the test.
    baseTop = lua_gettop(state.L());
  }
  ~FilesBindingTest() override {
    EXPECT_EQ(lua_gettop(state.L()), baseTop) << "the stack is not balanced";
  }

  std::string Eval(const std::string& code) {
    auto results = state.DoString(code);
    return results.empty() ? std::string("<none>") : results[0].As<std::string>();
  }

  engine::World world;
  testing_files::TestFolder folder;
  lua::State state;
  int baseTop = 0;
};

TEST_F(FilesBindingTest, ScriptsWriteAndReadBuffersAsStrings) {
  // The word 12 takes two bytes, nil as int four zeros, "ab" is UTF-16 padded to 4 units (8
  // bytes), and the untyped string is a 4-byte length and its 2 UTF-8 bytes: 2 + 4 + 8 + 6 = 20.
  // The explicit size keeps the embedded NULs.
  EXPECT_EQ(Eval(R"(
    local b = ByteBuffer.New()
    b:Write("12", "word")
    b:Write(nil, "int")
    b:WriteString("ab", 4)
    b:Write("\195\169")
    return b:ToBytes()
  )"),
            std::string("\x0C\x00"
                        "\0\0\0\0"
                        "a\0b\0\0\0\0\0"
                        "\x02\0\0\0\xC3\xA9",
                        20));
  // Lua's decimal escapes \52\18 are the bytes 0x34 0x12, little-endian 0x1234 = 4660. That uses
  // up all eight bytes, and ReadInt at the end then gives 0 instead of an error.
  EXPECT_EQ(Eval(R"(
    local b = GameUtils.NewByteBuffer("\2\0\0\0hi\52\18")
    local s = b:ReadString()
    return s .. ":" .. b:ReadUShort() .. ":" .. b:ReadInt()
  )"),
            "hi:4660:0");
}

TEST_F(FilesBindingTest, ConversionFailuresBecomeScriptErrors) {
  EXPECT_THROW(state.DoString("ByteBuffer.New():Write(70000, 'ushort')"), lua::ScriptError);
  EXPECT_THROW(state.DoString("ByteBuffer.New():Write({}, 'int')"), lua::ScriptError);
  // The four bytes are a little-endian length of 0x7FFFFFFF with no text behind it.
  EXPECT_THROW(state.DoString("GameUtils.NewByteBuffer('\\255\\255\\255\\127'):ReadString()"),
               lua::ScriptError);
}

TEST_F(FilesBindingTest, SavedDataAndStepwiseUnzipFromScripts) {
  const std::string dir = folder.path().string();
  // A global, because a local would end with this chunk and the later Eval calls need it.
  state.DoString("dir = '" + dir + "'");
  EXPECT_EQ(Eval(R"(
    GameUtils.SaveGameData(dir .. "/g.dat", {"a", "b", "c"})
    return table.concat(GameUtils.ReadGameData(dir .. "/g.dat"), ",")
  )"),
            "3,a,b,c");
  testing_files::WriteText(dir + "/src/x.txt", "xx");
  testing_files::WriteText(dir + "/src/y/z.txt", "zz");
  testing_files::RunTool("cd " + testing_files::Quote(dir + "/src") + " && zip -q -r ../a.zip .");
  EXPECT_EQ(Eval(R"(
    local reader = GameUtils.GetZipInputStream(GameUtils.LoadFileBytes(dir .. "/a.zip"), dir .. "/out")
    local steps = 0
    while reader do
      reader = GameUtils.UnzipOneFiles(reader, dir .. "/out")
      steps = steps + 1
    end
    return tostring(GameUtils.currZipSize > 0) .. " " .. steps .. " " .. GameUtils.LoadFileText(dir .. "/out/y/z.txt")
  )"),
            "true 4 zz");  // x.txt, y/, y/z.txt, then nil
  EXPECT_EQ(Eval("return GameUtils.GetMD5String('')"), "d41d8cd98f00b204e9800998ecf8427e");
  // get_Item counts from 0, unlike a Lua table, so index 1 is the second item.
  EXPECT_EQ(
      Eval("local l = GameUtils.NewList() l:Add('q') l:Add('r') return l.Count .. l:get_Item(1)"),
      "2r");
}

}  // namespace
}  // namespace quill::util

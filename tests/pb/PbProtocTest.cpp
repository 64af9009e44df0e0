// require "protoc": .proto text compiled at run time by libprotoc's parser and loaded into
// pb. protoc itself says what the compiled schemas must give.
#include "PbTestSupport.h"

#include <unistd.h>
#include <cstdlib>

namespace quill::lua::pb::test {
namespace {

// protoc's descriptor set of one test .proto file (with its imports when asked).
std::string ProtocDescriptorSet(const std::string& file, bool withImports) {
  // The process id keeps test processes that run at once from writing over each other's output.
  // The two variants of one file share a path, which works because the output is read and removed
  // before the function returns.
  const std::string out =
      ::testing::TempDir() + "pbprotoc_" + std::to_string(getpid()) + "_" + file + ".pb";
  // The file is named relative to the -I folder. protoc stores that short name in the descriptor,
  // and the Lua side compiles under the same name, so the two results can be compared byte for
  // byte.
  const std::string command = std::string(QUILL_PROTOC) + " -I " QUILL_TEST_DATA_DIR " " +
                              (withImports ? "--include_imports " : "") +
                              "--descriptor_set_out=" + out + " " + file;
  // A failed command is recorded and the function goes on, because the ASSERT macros cannot be
  // used in a function that returns a value.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string bytes = ReadFile(out);
  std::remove(out.c_str());
  return bytes;
}

// GoogleTest builds a new fixture for each test, so paths, kept texts and types set through the
// shared protoc table do not reach the next test. No schema is loaded up front, so the registry
// starts empty.
class PbProtoc : public ::testing::Test {
 protected:
  void SetUp() override {
    // It has to be a global, since a local would end with this chunk and later ExpectRuns calls
    // run chunks of their own.
    lua.ExpectRuns("protoc = require 'protoc'");
    lua.SetString("folder", QUILL_TEST_DATA_DIR);
  }
  void TearDown() override { EXPECT_EQ(lua_gettop(lua.L()), 0) << "stack left unbalanced"; }
  LuaPbState lua;
};

TEST_F(PbProtoc, FilesFromAnIncludeFolderEncodeAsProtocDoes) {
  // The map has a single entry, which keeps the byte comparison exact: Lua promises no order for
  // the keys of a table, so two entries could be written either way round.
  lua.SetString(
      "expected",
      ProtocEncode("quilltest.three.Player",
                   "id: 7 nick: \"Ann\" hand { suit: CLUBS rank: 3 } scores: 1 scores: -2 "
                   "stats { key: \"wins\" value: 3 } where { x: 1 y: 2 }"));
  lua.ExpectRuns(R"lua(
    local p = protoc.new()
    p:addpath(folder)
    assert(p:loadfile 'shapes3.proto' == true)
    local bytes = pb.encode('quilltest.three.Player', { id = 7, nick = 'Ann', hand = { { suit = 'CLUBS', rank = 3 } },
      scores = { 1, -2 }, stats = { wins = 3 }, where = { x = 1, y = 2 } })
    assert(bytes == expected, pb.tohex(bytes) .. ' ~= ' .. pb.tohex(expected))
    assert(pb.type 'quilltest.common.Point', 'imports are loaded too'))lua");
}

TEST_F(PbProtoc, CompiledSetsAreProtocsDescriptorSets) {
  lua.SetString("alone", ProtocDescriptorSet("shapes3.proto", false));
  lua.SetString("withImports", ProtocDescriptorSet("shapes3.proto", true));
  lua.SetString("proto2", ProtocDescriptorSet("shapes2.proto", false));
  // Without include_imports the result holds just the named file, and with it the imported files
  // too. The flag is read at each compile, so switching it on the same object changes the next
  // result. The last line shows that compiling returns bytes without registering types, unlike
  // load.
  lua.ExpectRuns(R"lua(
    local p = protoc.new()
    p.paths = { folder }
    assert(p:compilefile 'shapes3.proto' == alone)
    assert(p:compilefile 'shapes2.proto' == proto2)
    p.include_imports = true
    assert(p:compilefile 'shapes3.proto' == withImports)
    assert(pb.type 'quilltest.three.Player' == nil, 'compiling loads nothing'))lua");
}

TEST_F(PbProtoc, TextCompilesAsTheSameFileWouldFromDisk) {
  lua.SetString("common", ReadFile(QUILL_TEST_DATA_DIR "/common.proto"));
  lua.SetString("three", ReadFile(QUILL_TEST_DATA_DIR "/shapes3.proto"));
  lua.SetString("expected", ProtocDescriptorSet("shapes3.proto", false));
  // No include folder is set, so the import of common.proto can be met just by the text loaded
  // under that exact name, which is why common goes first. The set is compared with the one made
  // without imports, so the kept text must not end up in the result.
  lua.ExpectRuns(R"lua(
    assert(protoc:load(common, 'common.proto'))
    assert(protoc.loaded['common.proto'] == common)
    assert(protoc:compile(three, 'shapes3.proto') == expected, 'imports are found among loaded texts')
    assert(protoc:load(three, 'shapes3.proto'))
    check(pb.decode('quilltest.three.Card', pb.encode('quilltest.three.Card', { suit = 'HEARTS', rank = 4 })),
          { suit = 'HEARTS', rank = 4 }))lua");
}

TEST_F(PbProtoc, TheCommonScriptFormWorks) {
  // 12312341234 needs more than 32 bits but is far below 2^53, so it comes back as a plain Lua
  // number. A text with no syntax line is read as proto2, which is what permits an explicit
  // default; pb.field gives that default as its fourth result.
  lua.ExpectRuns(R"lua(
    assert(protoc:load [[
      syntax = "proto3";
      message Phone { string name = 1; int64 phonenumber = 2; }
      message Person { string name = 1; int32 age = 2; string address = 3; repeated Phone contacts = 4; }
    ]])
    local data = { name = 'ilse', age = 18, contacts = { { name = 'alice', phonenumber = 12312341234 } } }
    local copy = pb.decode('Person', pb.encode('Person', data))
    assert(copy.name == 'ilse' and copy.age == 18 and copy.contacts[1].phonenumber == 12312341234)
    assert(protoc:load 'message Legacy { optional int32 a = 1 [default = 4]; }', 'proto2 without a syntax line')
    assert(select(4, pb.field('Legacy', 'a')) == 4))lua");
}

TEST_F(PbProtoc, WellKnownFilesCanBeImported) {
  // No include folder is set for these imports. The expected bytes are tag 10 (1 * 8 + 2) with
  // length 4 around seconds 3 and nanos 1, then tag 18 (2 * 8 + 2) with length 2 around value 5.
  lua.ExpectRuns(R"lua(
    assert(protoc:load [[
      syntax = "proto3";
      import "google/protobuf/timestamp.proto";
      import "google/protobuf/wrappers.proto";
      message Stamped { google.protobuf.Timestamp at = 1; google.protobuf.Int32Value n = 2; }
    ]])
    assert(pb.encode('Stamped', { at = { seconds = 3, nanos = 1 }, n = { value = 5 } }) == '\10\4\8\3\16\1\18\2\8\5')
    assert(pb.type 'google.protobuf.Timestamp'))lua");
}

struct BadTextCase {
  const char* name;
  const char* text;
  const char* message;
};

const BadTextCase kBadTexts[] = {
    {"SyntaxError", "syntax = \"proto3\";\nmessage M {\n  int32 a = 1\n}",
     "protoc: <input>:4:1: Expected \";\"."},
    {"UndefinedType", "syntax = \"proto3\"; message M { Missing a = 1; }",
     "<input>:1:32: \"Missing\" is not defined."},
    {"MissingImport", "syntax = \"proto3\"; import \"nowhere.proto\";",
     "nowhere.proto: File not found."},
    {"ImportClimbingOut", "syntax = \"proto3\"; import \"../common.proto\";",
     "../common.proto: is not a name inside the include folders"},
    {"AbsoluteImport", "syntax = \"proto3\"; import \"/etc/passwd\";",
     "/etc/passwd: is not a name inside the include folders"},
    {"EnumDefaultNamingNoValue", "message M { optional E e = 1 [default = C]; enum E { A = 1; } }",
     "Enum type \"M.E\" has no value named \"C\"."},
    {"DuplicateNumber", "syntax = \"proto3\"; message M { int32 a = 1; int32 b = 1; }",
     "Field number 1 has already been used"},
};

class PbProtocBadText : public PbProtoc, public ::testing::WithParamInterface<BadTextCase> {};

TEST_P(PbProtocBadText, IsRefusedWithWhereAndWhatAndLoadsNothing) {
  const BadTextCase& c = GetParam();
  lua.SetString("text", c.text);
  // With a real include folder set, the import rows are refused because of the names themselves
  // and not for want of a place to search.
  lua.ExpectRuns("protoc.paths = { folder }");
  // Compile errors are raised, so the call goes through pcall with protoc passed by hand as self.
  // pb.types()() takes one step of the iterator, and nil there means the registry is still empty.
  const std::string error = lua.ExpectRuns(R"lua(
    local ok, err = pcall(protoc.load, protoc, text)
    assert(not ok)
    assert(pb.types()() == nil, 'nothing loaded')
    assert(protoc.loaded['<input>'] == nil, 'nothing kept for imports')
    return err)lua");
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Pb, PbProtocBadText, ::testing::ValuesIn(kBadTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PbProtoc, OnlyRegularFilesAreRead) {
  // With '/' as the folder, 'tmp' names a directory and 'dev/zero' a device that yields bytes
  // without end, so reading the latter until its end would not finish.
  lua.ExpectRuns(R"lua(
    local p = protoc.new()
    p:addpath('/')
    local ok, err = pcall(p.loadfile, p, 'tmp')
    assert(not ok and err:find("'/tmp' is not a regular file of at most 16 MiB", 1, true), err)
    ok, err = pcall(p.loadfile, p, 'dev/zero')
    assert(not ok and err:find('is not a regular file', 1, true), err))lua");
}

TEST_F(PbProtoc, CompilersKeepTheirOwnPathsAndTexts) {
  // Both protoc.new() and protoc:new() make a separate object. Compiler b has no folder, so
  // common.proto fails there though a finds it, and lib.proto, kept as text by b, is unknown to a.
  // After reset, the import that worked a moment earlier fails.
  lua.ExpectRuns(R"lua(
    local a, b = protoc.new(), protoc:new()
    a:addpath(folder)
    a:addpath('/nowhere')
    check(a.paths, { folder, '/nowhere' })
    check(b.paths, {})
    check(protoc.paths, {})
    a:delpath('/nowhere')
    check(a.paths, { folder })
    assert(a:compilefile 'common.proto')
    assert(not pcall(b.compilefile, b, 'common.proto'))
    assert(b:load('syntax = "proto3"; package lib; message L { int32 v = 1; }', 'lib.proto'))
    assert(b:load('syntax = "proto3"; import "lib.proto"; message U { lib.L l = 1; }'))
    local ok, err = pcall(a.load, a, 'syntax = "proto3"; import "lib.proto";')
    assert(not ok and err:find('lib.proto: File not found.', 1, true), err)
    b:reset()
    assert(not pcall(b.load, b, 'syntax = "proto3"; import "lib.proto";'), 'reset forgets texts'))lua");
}

TEST_F(PbProtoc, MisuseSaysWhatWouldHaveBeenAccepted) {
  // Called with a dot, the text lands where self belongs, and the message names the right form. A
  // bad entry in paths is reported when a file is looked up, since assigning the table runs no
  // check. Argument numbers count self as the first.
  lua.ExpectRuns(R"lua(
    local ok, err = pcall(protoc.load, 'message M {}')
    assert(not ok and err:find('protoc.load: call it as a method (protoc:load(...)), got string first', 1, true), err)
    protoc.paths = { 5 }
    ok, err = pcall(protoc.loadfile, protoc, 'x.proto')
    assert(not ok and err:find('protoc: paths[1] is a number, not a folder name', 1, true), err)
    protoc.paths = {}
    ok, err = pcall(protoc.load, protoc)
    assert(not ok and err:find('bad argument #2', 1, true), err))lua");
}

TEST_F(PbProtoc, ATypeClashingWithALoadedOneIsPbsRefusal) {
  // Neither text imports the other, so each compiles by itself and the clash shows up when pb
  // registers the types. This refusal comes back as false plus a message, whereas a compile error
  // is raised. The refused text is not kept for imports.
  lua.ExpectRuns(R"lua(
    assert(protoc:load('syntax = "proto3"; package c; enum Kind { K = 0; }', 'a.proto'))
    local ok, err = protoc:load('syntax = "proto3"; package c; message Kind {}', 'b.proto')
    assert(ok == false and err:find("pb.load: type '.c.Kind' is already known as an enum", 1, true), err)
    assert(protoc.loaded['b.proto'] == nil))lua");
}

}  // namespace
}  // namespace quill::lua::pb::test

// The Lua state itself: script lookup, errors with tracebacks, the event API.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "lua/Bind.h"
#include "lua/State.h"

namespace quill::lua {
namespace {

namespace fs = std::filesystem;

// A temporary folder of scripts, removed with everything in it when the object goes out of scope.
// The process id keeps parallel test runs apart, and the counter keeps folders within one run
// apart.
class ScriptFolder {
 public:
  ScriptFolder()
      : root_(fs::temp_directory_path() /
              ("quill-lua-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    fs::create_directories(root_);
  }
  ~ScriptFolder() { fs::remove_all(root_); }
  void Write(const std::string& name, const std::string& text) {
    // The name may carry a folder, as "Common/Shared.lua" does, and an output stream does not
    // create missing folders. For a plain name the parent is root_ itself, which already exists.
    fs::create_directories((root_ / name).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // script can be loaded straight after Write returns.
    std::ofstream(root_ / name) << text;
  }
  std::string Path() const { return root_.string(); }

 private:
  // Shared by all instances: two folders made in one test take consecutive numbers, so neither
  // writes into or deletes the other.
  static inline int counter_ = 0;
  fs::path root_;
};

TEST(StateTest, ScriptsAreFoundThroughTheSearchPathsInOrder) {
  // Declared before the state, so the files outlive it.
  ScriptFolder first, second;
  first.Write("Common/Shared.lua", "return 'first'");
  second.Write("Common/Shared.lua", "return 'second'");
  second.Write("Common/Only.lua", "return 'only second'");
  State state(std::make_shared<ScriptLoader>());
  state.AddSearchPath(first.Path());
  state.AddSearchPath(second.Path());
  state.Start();
  EXPECT_EQ(state.Require("Common/Shared").As<std::string>(), "first");
  // The dot stands for a folder separator here. The first folder has no Only.lua, so the search
  // must go on to the second instead of stopping at the first path.
  EXPECT_EQ(state.Require("Common.Only").As<std::string>(), "only second");
  // DoFile takes a path with its extension and gives back a list of results, hence the index.
  EXPECT_EQ(state.DoFile("Common/Shared.lua")[0].As<std::string>(), "first");
}

TEST(StateTest, MissingAndBrokenScriptsRaiseWithTheFileNamed) {
  ScriptFolder folder;
  folder.Write("Broken.lua", "local x = = 1");
  folder.Write("Raises.lua", "local function inner() error('deliberate') end inner()");
  State state(std::make_shared<ScriptLoader>());
  state.AddSearchPath(folder.Path());
  state.Start();
  // Runs the call and gives the error text. The fallback "no error" contains none of the texts
  // searched for below, so a call that wrongly succeeds fails its expectation too.
  auto message = [&](auto run) -> std::string {
    try {
      run();
    } catch (const ScriptError& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_NE(message([&] { state.DoFile("Missing.lua"); }).find("Missing.lua"), std::string::npos);
  EXPECT_NE(message([&] { state.DoFile("Broken.lua"); }).find("Broken.lua:1"), std::string::npos);
  // The extension is left out here, so DoFile must also find Raises.lua from the bare name.
  std::string raised = message([&] { state.DoFile("Raises"); });
  EXPECT_NE(raised.find("deliberate"), std::string::npos) << raised;
  // The raised message does not mention inner; this text can come only from the traceback, which
  // has to be taken before the stack unwinds.
  EXPECT_NE(raised.find("in function 'inner'"), std::string::npos) << raised;
  EXPECT_NE(message([&] { state.Require("Missing"); }).find("no script 'Missing.lua'"),
            std::string::npos);
  // Names that climb out of the script folders are not looked up at all.
  EXPECT_FALSE(state.Loader().Read("../etc/passwd"));
  // Four failed runs came before this, and none may leave a value or an error object on the Lua
  // stack.
  EXPECT_EQ(lua_gettop(state.L()), 0);
}

TEST(StateTest, GetFunctionReachesIntoGlobalTables) {
  State state(std::make_shared<ScriptLoader>());
  state.Start();
  state.DoString("Game = { Score = function(a, b) return a * b end } plain = 3");
  EXPECT_EQ(state.GetFunction("Game.Score").Invoke<int>(6, 7), 42);
  EXPECT_FALSE(state.GetFunction("Game.Missing").Valid());
  EXPECT_FALSE(state.GetFunction("plain").Valid());
  // plain holds the number 3, and indexing a number raises an error in Lua. The lookup has to give
  // an invalid function instead when a step of the path is not a table.
  EXPECT_FALSE(state.GetFunction("plain.deeper.still").Valid());
}

TEST(StateTest, EventsAddRemoveAndSurviveAFailingHandler) {
  engine::World world;
  engine::LogCapture capture;
  State state(std::make_shared<ScriptLoader>());
  state.Start();
  // a is added with obj, so it receives obj ahead of the argument; the others receive the argument
  // alone. b removes itself while the event is firing, and late is added during the first firing.
  auto results = state.DoString(R"(
    local seen = {}
    local obj = { name = "obj" }
    local function a(self, n) seen[#seen + 1] = "a" .. n end
    local function b(n) seen[#seen + 1] = "b" .. n; UpdateBeat:Remove(b) end
    local function broken() error("handler broke") end
    local function late(n) seen[#seen + 1] = "late" .. n end
    UpdateBeat:Add(a, obj)
    UpdateBeat:Add(broken)
    UpdateBeat:Add(b)
    UpdateBeat:Add(function(n) if n == 1 then UpdateBeat:Add(late) end end)
    UpdateBeat(1)
    UpdateBeat(2)
    UpdateBeat:Remove(a, obj)
    UpdateBeat(3)
    return table.concat(seen, " ")
  )");
  // Firing 1 gives a1 and b1; late joins too late to be called. Firing 2 gives a2 and late2, as b
  // is gone. With a removed, firing 3 gives late3.
  EXPECT_EQ(results[0].As<std::string>(), "a1 b1 a2 late2 late3");
  // The failing handler stays registered, so it logs once for each of the three firings, and the
  // handlers after it still run.
  EXPECT_EQ(capture.Count(engine::LogLevel::Error, "handler broke"), 3u) << capture.Text();
}

// The index that makes Add and Remove constant-time must agree with the order of calls:
// duplicates ignored, an object making a pair of its own, removal and re-adding while the
// event fires (nested too), Count and Clear, arguments passed exactly as given.
TEST(StateTest, EventsKeepOrderAndPairsThroughRemovalsAndNestedFirings) {
  engine::World world;
  State state(std::make_shared<ScriptLoader>());
  state.Start();
  auto results = state.DoString(R"(
    local seen = {}
    local e = event("e")
    local o1, o2 = {}, {}
    local function f(self, ...) seen[#seen + 1] = (self == o1 and "f1:" or "f2:") .. select("#", ...) end
    local function g(...) seen[#seen + 1] = "g:" .. select("#", ...) end
    local nested = false
    local function h()
      seen[#seen + 1] = "h"
      if nested then return end
      nested = true
      e:Remove(g)
      e:Add(g)         -- at the end now: not called again in this firing
      e:Remove(f, o2)  -- never called after this
      e()              -- a nested firing is a next firing: it meets g at its new place
    end
    e:Add(f, o1) e:Add(f, o1) e:Add(g) e:Add(h) e:Add(f, o2)
    assert(e:Count() == 4)
    e(1, nil, 3)
    local first = table.concat(seen, " ")
    seen = {}
    e(1, 2, 3, 4, 5, 6)
    local second = table.concat(seen, " ")
    e:Clear()
    assert(e:Count() == 0 and e:Remove(g) == false)
    e:Add(g) e()
    return first, second .. " | " .. seen[#seen], e:Count()
  )");
  // The outer firing calls f, g and h with three arguments, the nil included. The nested one meets
  // f, h and the moved g without arguments. Back in the outer firing, neither the re-added g nor
  // the removed f with o2 is called.
  EXPECT_EQ(results[0].As<std::string>(), "f1:3 g:3 h f1:0 h g:0");
  // nested is still true, so h only records itself, and g now comes after it. Six arguments arrive
  // as six. The part after the bar is the firing that follows Clear.
  EXPECT_EQ(results[1].As<std::string>(), "f1:6 h g:6 | g:0");
  EXPECT_EQ(results[2].As<int>(), 1);
}

}  // namespace
}  // namespace quill::lua

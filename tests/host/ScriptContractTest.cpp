// What game scripts meet in the script host: errors that name the script line, what the
// sandbox refuses, the internals kept out of the globals, errors of any value, the
// re-entry limit, os.exit, the watchdog and the count of errors that reach the host.
#include <regex>
#include <sstream>

#include "HostFixture.h"
#include "engine/runtime/World.h"
#include "host/LuaManager.h"
#include "host/Settings.h"
#include "lua/CallGuard.h"
#include "startup/GameMgr.h"

namespace quill::testing {
namespace {

using engine::LogLevel;

// Runs small Lua scripts in a real script host and checks what comes back through three channels:
// an exception at the C++ caller, an error line in the log, and values the scripts leave in
// globals. A test first calls Start(), or brings up GameMgr instead, then feeds code through
// DoString or DoFile and advances frames with Step, because errors in event handlers and resumed
// coroutines surface only while a frame runs. The log and the Lua globals last from one step of a
// test to the next, so loops over cases clear the log wherever an old line could satisfy a new
// check.
class ScriptContractTest : public HostFixture {
 protected:
  // Looks the state up afresh on each call, so after NewLuaState() it gives the new one. It
  // dereferences the pointer, so it must not be used once the quit order has closed the state and
  // GetLuaState() returns null.
  lua::State& State() { return *host::LuaManager::Instance()->GetLuaState(); }
  void Start() { host::LuaManager::Instance()->InitStart(); }
  // The message of the error a chunk raises at the host ("no error" when it does not).
  std::string ErrorOf(const std::string& code) {
    try {
      State().DoString(code);
    } catch (const lua::ScriptError& e) {
      return e.what();
    }
    return "no error";
  }
  template <class T>
  T Eval(const std::string& code) {
    // Takes the first returned value, so the chunk must end in a return with at least one result.
    // A script error is not caught here and fails the calling test.
    return State().DoString(code)[0].As<T>();
  }
  // Runs the builtin script `name` and returns the first error line logged or raised.
  std::string RunScriptFile(const std::string& name, const std::string& text) {
    WriteBuiltinScript(name, text);
    try {
      State().DoFile(name);
    } catch (const lua::ScriptError& e) {
      return e.what();
    }
    // A mistake inside a coroutine may come to light only after its wait ends, so three frames run
    // before the log is searched.
    Step(3);
    // The log is read from its beginning. Callers that run several scripts must clear it first, or
    // an error of the previous script is returned as this one's.
    for (const auto& line : log->Lines())
      if (line.level == LogLevel::Error) return line.text;
    return "no error";
  }
};

TEST_F(ScriptContractTest, MistakesWithWaitsAndEventsNameTheScriptLineThatMadeThem) {
  struct Case {
    const char* name;
    const char* script;  // the mistake is on line 3
    const char* says;
  };
  const Case cases[] = {
      {"wait outside a coroutine",
       "local function f()\n  local x = 1\n  coroutine.wait(1)\nend\nf()",
       "waits only inside a coroutine"},
      {"step outside a coroutine", "local t = {}\nlocal function g()\n  coroutine.step() end\ng()",
       "waits only inside a coroutine"},
      {"waiting for another coroutine",
       "local other = coroutine.create(function() end)\ncoroutine.start(function()\n"
       "  coroutine.wait(1, other) end)",
       "only make its own coroutine wait"},
      {"start without a function", "local t = {}\nlocal f = t.missing\ncoroutine.start(f)",
       "coroutine.start expects a function, got nil"},
      {"Add with a dot", "local function tick() end\nlocal n = 0\nUpdateBeat.Add(tick)",
       "with ':'"},
      {"Remove with a dot", "local function tick() end\nlocal n = 0\nUpdateBeat.Remove(tick)",
       "with ':'"},
      {"Add without a function", "local n = 0\nlocal t = {}\nUpdateBeat:Add(t.tick)",
       "expects a function, got nil"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->Clear();
    const std::string error = RunScriptFile("Mistake.lua", c.script);
    EXPECT_NE(error.find("Mistake.lua:3:"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// An error raised in a function called after a wait must report both where it was raised and who
// called it. The coroutine's own stack has to be used for that, since the code that resumes it is
// no longer the code that started it.
TEST_F(ScriptContractTest, ACoroutineErrorAfterAWaitHasATracebackOfNumberedLines) {
  struct Case {
    const char* name;
    const char* failure;  // on line 2
    const char* says;
  };
  const Case cases[] = {
      {"error()", "  error('after the wait')", "Later.lua:2: after the wait"},
      {"a runtime error", "  local x = nil + 1", "Later.lua:2: attempt to perform arithmetic"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log->Clear();
    const std::string error =
        RunScriptFile("Later.lua", std::string("local function fail()\n") + c.failure + R"(
end
local function body()
  coroutine.wait(0.01)
  fail()
end
coroutine.start(body)
)");
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find("Later.lua:6:"), std::string::npos) << error;
    // Every line of the traceback gives its line, or is a host function.
    std::istringstream lines(error);
    std::string line;
    // The first line is the message itself, checked above, so it is read and dropped before the
    // traceback entries are examined.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      if (line.find("stack traceback") != std::string::npos) continue;
      // Accepts a number between colons, as in "Later.lua:6:", or the [C] mark that Lua gives
      // functions without script lines.
      EXPECT_TRUE(std::regex_search(line, std::regex(":[0-9]+:|\\[C\\]"))) << line << "\n" << error;
    }
  }
}

TEST_F(ScriptContractTest, TheHostsInternalsAreNotGlobals) {
  Start();
  // Two searches are made. Indexing _G by name would also find a value supplied through a
  // metatable, while pairs sees only keys really stored there but catches any other name with the
  // prefix. An empty result means neither found one.
  EXPECT_EQ(Eval<std::string>(R"(
    local seen = {}
    for _, name in ipairs({ "__quill_report", "__quill_resume", "__quill_schedule",
                            "__quill_unschedule" }) do
      if _G[name] ~= nil then seen[#seen + 1] = name end
    end
    for name in pairs(_G) do
      if type(name) == "string" and name:find("^__quill") then seen[#seen + 1] = name end
    end
    return table.concat(seen, " ")
  )"),
            "");
  // The waits and event reports still work without them.
  State().DoString(R"(
    done = false
    coroutine.start(function() coroutine.step(); done = true end)
    UpdateBeat:Add(function() error("reported") end)
  )");
  Step(2);
  EXPECT_TRUE(Eval<bool>("return done"));
  EXPECT_TRUE(Logged(LogLevel::Error, "reported"));
}

// Error values that are not strings must not break the reporting: a plain table, a table whose
// __tostring itself raises, nil, and a table with a working __tostring. Each is raised among other
// handlers and coroutines, which must still get their turn.
TEST_F(ScriptContractTest, ErrorsOfAnyValueAreReportedAndTheOtherHandlersRun) {
  Start();
  State().DoString(R"(
    ran = 0
    local bad = setmetatable({}, { __tostring = function() error("tostring broke") end })
    UpdateBeat:Add(function() error({}) end)
    UpdateBeat:Add(function() error(bad) end)
    UpdateBeat:Add(function() error() end)
    UpdateBeat:Add(function() error(setmetatable({}, { __tostring = function() return "custom" end })) end)
    UpdateBeat:Add(function() ran = ran + 1 end)
    coroutine.start(function() coroutine.step(); error({}) end)
    coroutine.start(function() coroutine.step(); error(bad) end)
    coroutine.start(function() coroutine.step(); ran = ran + 10 end)
  )");
  Step(1);
  // The last handler adds 1 and the last coroutine adds 10, so 11 shows that both ran in this
  // frame after the failures before them.
  EXPECT_EQ(Eval<int>("return ran"), 11) << log->Text();
  // A flag left set by a handler that raised would make the event look as if it were still in the
  // middle of a firing.
  EXPECT_FALSE(Eval<bool>("return UpdateBeat.firing"));
  EXPECT_TRUE(Logged(LogLevel::Error, "UpdateBeat: table: ")) << log->Text();
  // This stands in for the table whose __tostring raises, since no text can be got from it.
  EXPECT_TRUE(Logged(LogLevel::Error, "(error object is a table value)")) << log->Text();
  EXPECT_TRUE(Logged(LogLevel::Error, "UpdateBeat: nil")) << log->Text();
  EXPECT_TRUE(Logged(LogLevel::Error, "UpdateBeat: custom")) << log->Text();
  // A runtime error's traceback starts at the line that made it.
  State().DoString("UpdateBeat:Clear() UpdateBeat:Add(function()\n local x = nil + 1 end)");
  Step(1);
  // The faulty statement is on the second line of the chunk. Requiring "chunk:2:" right after the
  // heading shows that no frame of the error reporting comes before it.
  EXPECT_TRUE(Logged(LogLevel::Error, "stack traceback:\n\tchunk:2:")) << log->Text();
  State().DoString("UpdateBeat:Clear() UpdateBeat:Add(function() ran = ran + 1 end)");
  // Looks for the line logged in the first frame by the coroutine that raised a plain table. It is
  // still there because this test does not clear the log.
  EXPECT_TRUE(Logged(LogLevel::Error, "coroutine: table: ")) << log->Text();
  // Handlers added now run from the next firing: the event is not stuck as firing.
  State().DoString("UpdateBeat:Add(function() ran = ran + 100 end)");
  Step(1);
  // ran stood at 11 and the handler that failed in the second frame did not change it. The two
  // handlers added since give 11 + 1 + 100 = 112, each having run once.
  EXPECT_EQ(Eval<int>("return ran"), 112);
}

// Refused calls must fail with a message that names the setting which allows them, so a script
// writer can tell a policy from a missing function.
TEST_F(ScriptContractTest, TheSandboxRefusesNativeCodeAndProgramsAndSaysHowToAllowThem) {
  Start();
  const char* refused[] = {
      "package.loadlib('/lib/x86_64-linux-gnu/libc.so.6', 'system')",
      "require 'ffi'",
      "io.popen('echo hi')",
      "os.execute('true')",
  };
  for (const char* call : refused) {
    SCOPED_TRACE(call);
    const std::string error = ErrorOf(call);
    EXPECT_NE(error.find("is turned off"), std::string::npos) << error;
    EXPECT_NE(error.find("lua.unsafeLibraries"), std::string::npos) << error;
  }
  // Looking in package.loaded as well matters because a module left there could be picked up
  // without calling require.
  EXPECT_EQ(Eval<std::string>("return type(ffi) .. type(package.loaded.ffi)"), "nilnil");
  // What game scripts use stays: files and time.
  const std::string file = (dataDir / "note.txt").string();
  // The path is pasted between single quotes in Lua source, so it must hold no quote or backslash.
  EXPECT_EQ(Eval<std::string>("local f = assert(io.open('" + file +
                              "', 'w')) f:write('kept') f:close() "
                              "local r = io.open('" +
                              file + "'):read('*a') os.remove('" + file +
                              "') return r .. ' ' .. type(os.time()) .. ' ' .. type(os.clock())"),
            "kept number number");
  // The setting turns them on again.
  host::Settings::Instance().LoadText(R"({"lua": {"unsafeLibraries": true}})", "test settings");
  // The setting is loaded first and a new state made afterwards, so that the libraries are set up
  // under it. The new state has to be started again before scripts use it.
  host::LuaManager::Instance()->NewLuaState();
  Start();
  EXPECT_EQ(Eval<std::string>("return type(require('ffi').C) .. ' ' .. type(io.popen)"),
            "userdata function");
}

TEST_F(ScriptContractTest, OsExitQuitsInTheUsualOrderWithItsStatus) {
  struct Case {
    const char* call;
    int status;
  };
  const Case cases[] = {
      {"os.exit()", 0}, {"os.exit(3)", 3}, {"os.exit(false)", 1}, {"os.exit(true)", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // A case ends with its Lua state closed, so the next one needs a world of its own.
    NewWorld();
    WriteBuiltinScript("Main.lua", std::string("function Main() UpdateBeat:Add(function() "
                                               "if Time.frameCount == 2 then ") +
                                       c.call + " after = true end end) end");
    // Called for its effect, not its result: it must come after Main.lua is written and before the
    // loop runs, so that Main can add its handler.
    startup::GameMgr::Instance();
    // The handler goes on; the client ends after that frame, in its quit order.
    EXPECT_EQ(world->loop().Run(10), 2);
    // An assertion that ends the test here, because the next line dereferences the optional and
    // needs it to hold a status.
    ASSERT_TRUE(host::LuaManager::Instance()->RequestedExitStatus());
    EXPECT_EQ(*host::LuaManager::Instance()->RequestedExitStatus(), c.status);
    EXPECT_EQ(host::LuaManager::Instance()->GetLuaState(), nullptr);  // closed by the quit order
  }
}

// In both cases each level passes through C++ and back into Lua, so the recursion uses the native
// stack as well as Lua's. In the first, Start calls StartGame, which calls Start again; in the
// second, the host forwards a message to a script handler that sends it back.
TEST_F(ScriptContractTest, HostAndScriptsCallingEachOtherEndlesslyGetALuaErrorNotACrash) {
  struct Case {
    const char* name;
    const char* main;
    const char* game;
  };
  const Case cases[] = {
      {"the game starts itself", "function Main() GameMgr.Instance:StartGame(false) end",
       "return { Start = function() GameMgr.Instance:StartGame(false) end }"},
      {"a message handler sends itself the message",
       "function Main() GameMgr.Instance:StartGame(false) end",
       R"(local G = {}
          function G.Start() GameMgr.Instance:OnNativeMsgGet("ping", "1") end
          function G.OnNativeMsgGet(id, msg) GameMgr.Instance:OnNativeMsgGet(id, msg) end
          return G)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBuiltinScript("Main.lua", c.main);
    WriteBuiltinScript("Global/LGameMgr.lua", c.game);
    log->Clear();
    startup::GameMgr::Instance();
    Step(3);
    EXPECT_TRUE(Logged(LogLevel::Error, "call each other more than 100 levels deep"))
        << log->Text();
    // The depth must be counted down again while the error unwinds. A remainder would leave later
    // calls fewer than their 100 levels.
    EXPECT_EQ(lua::HostCallDepth(), 0);
    EXPECT_GT(host::LuaManager::Instance()->ScriptErrorCount(), 0);
    // The state still works.
    EXPECT_EQ(Eval<int>("return 6 * 7"), 42);
    // The next case brings up GameMgr again with other scripts, so the objects of this one are
    // removed first.
    for (engine::GameObject* root : world->scene().GetRootGameObjects())
      engine::DestroyImmediate(root);
  }
}

TEST_F(ScriptContractTest, OnlyErrorsThatLeaveTheScriptsAreCounted) {
  Start();
  host::LuaManager* manager = host::LuaManager::Instance();
  // Caught inside the scripts, or logged on purpose: nothing reached the host.
  State().DoString(R"(
    pcall(error, "caught")
    pcall(function() GameMgr.Instance:StartGame(false) end)  -- no game module: caught
    Debug.LogError("a network fault, logged on purpose")
  )");
  // The count is about errors that cross into the host, so neither a pcall that catches one nor a
  // deliberate Debug.LogError may change it.
  EXPECT_EQ(manager->ScriptErrorCount(), 0);
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"a host call that raises", [&] { EXPECT_ANY_THROW(State().DoString("error('x')")); }},
      {"a handler error",
       [&] {
         State().DoString("UpdateBeat:Add(function() error('h') end)");
         Step(1);
       }},
      {"a missing script", [&] { EXPECT_ANY_THROW(State().DoFile("NoSuch.lua")); }},
      {"a script that does not compile",
       [&] {
         WriteBuiltinScript("Broken.lua", "local = 1");
         EXPECT_ANY_THROW(State().DoFile("Broken.lua"));
       }},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.run();
    // Only growth is required, not an exact step. The first case must lift the count above 0, and
    // each later one above the value its predecessor left.
    EXPECT_GT(manager->ScriptErrorCount(), expected);
    expected = manager->ScriptErrorCount();
  }
}

TEST_F(ScriptContractTest, TheWatchdogEndsALongInterpretedCallWithItsTraceback) {
  host::Settings::Instance().LoadText(R"({"lua": {"watchdogSeconds": 0.05}})", "test settings");
  host::LuaManager::Instance()->NewLuaState();
  Start();
  WriteBuiltinScript("Spin.lua", R"(jit.off()
local function spin()
  while true do end
end
UpdateBeat:Add(spin)
UpdateBeat:Add(function() after = true end)
)");
  State().DoFile("Spin.lua");
  Step(1);
  // The runaway handler raises where it was; the next handler still runs.
  EXPECT_TRUE(Logged(LogLevel::Error, "Spin.lua:3: script call ran longer than 0.05 s"))
      << log->Text();
  EXPECT_TRUE(Logged(LogLevel::Error, "stack traceback")) << log->Text();
  // The traceback starts where the runaway was.
  EXPECT_TRUE(Logged(LogLevel::Error,
                     "stack traceback:\n\t" + (appDir / "Resources/Lua/Spin.lua:3").string()))
      << log->Text();
  EXPECT_TRUE(Eval<bool>("return after"));
  // A script that swallows the error and goes on is stopped for good at the second strike.
  log->Clear();
  // pcall catches the first watchdog error and the outer loop calls spin_ again, so one error
  // alone could not end this handler. spin_ is a global assigned after the handler is added but
  // before the frame that runs it.
  State().DoString(
      "UpdateBeat:Clear() UpdateBeat:Add(function() while true do pcall(spin_) end end)"
      " spin_ = function() while true do end end");
  Step(1);
  EXPECT_GE(log->Count(LogLevel::Error, "script call ran longer than 0.05 s"), 1u) << log->Text();
  // Calls after it run normally.
  EXPECT_EQ(Eval<int>("local n = 0 for i = 1, 100000 do n = n + 1 end return n"), 100000);
}

TEST_F(ScriptContractTest, TimeScaleRefusesNaN) {
  Start();
  // 0/0 gives NaN, which compares false with every number, so an ordinary range check can let it
  // through. The valid assignment afterwards shows that the setter still works.
  const std::string error = ErrorOf("Time.timeScale = 0/0");
  EXPECT_NE(error.find("not NaN"), std::string::npos) << error;
  EXPECT_EQ(Eval<double>("Time.timeScale = 0.5 return Time.timeScale"), 0.5);
}

TEST_F(ScriptContractTest, ScriptsReadTheClientsFolders) {
  Start();
  EXPECT_EQ(Eval<std::string>("return Application.dataPath"), appDir.string());
  EXPECT_EQ(Eval<std::string>("return Application.streamingAssetsPath"),
            (appDir / "StreamingAssets").string());
  EXPECT_EQ(Eval<std::string>("return Application.persistentDataPath"), dataDir.string());
  // Unlike the three Application paths, this one ends in a slash, so scripts can append a file
  // name directly.
  EXPECT_EQ(Eval<std::string>("return ResourceMgr.DataPath"),
            dataDir.string() + "/Downloads/StreamingAssets/");
}

}  // namespace
}  // namespace quill::testing

// What a headless check of a game catches: every script and content error fails a
// bounded run with its file and line, settings are checked before the start, a runaway
// frame ends the run, and `quill new` makes a game that passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "RunQuill.h"
#include "TempApp.h"

namespace {

namespace fs = std::filesystem;

const char* kWindowScript = "Resources/Lua/UI/UIHello.lua";
const char* kWindowTemplate = "Resources/UI/UIHello.prefab.json";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The 1-based line of the first `needle` in `text`.
int LineOf(const std::string& text, const std::string& needle) {
  const std::size_t at = text.find(needle);
  return at == std::string::npos
             ? 0
             : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

TEST(GameChecks, TheNewGameRunsOpensItsWindowAndAnswersItsButton) {
  TempApp app("new-game");
  ASSERT_TRUE(app.MakeNew());
  const Outcome run =
      app.Run(90, {"--stop-on-script-error", "--input", (app.App() / "clicks.txt").string()});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Window opened: UI/UIHello (GUID 1)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Input: click at 640,300 on \"BtnHello\""), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("UIHello: confirmed"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[E]"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[W]"), std::string::npos) << run.output;
  // A second `quill new` into the same folder writes nothing.
  const Outcome again = RunQuill({"new", app.App().string()});
  EXPECT_EQ(again.status, 2) << again.output;
  EXPECT_NE(again.output.find("not an empty folder"), std::string::npos) << again.output;
}

// "after WINDOW N" counts from the window's latest opening, "after WINDOW#2 N" from its
// second; a "#" after a space starts a comment.
TEST(GameChecks, InputStepsCountFromTheOpeningTheyName) {
  TempApp app("input");
  ASSERT_TRUE(app.MakeNew());
  app.Write("twice.txt",
            "after UIHello 3 click 640,300   # the first box\n"
            "after UIMessageBox 5 click 520,240\n"
            "at 40 click 640,300\n"
            "after UIMessageBox#2 6 click 520,240\n");
  const Outcome run = app.Run(80, {"--input", (app.App() / "twice.txt").string()});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Count(run.output, "UIHello: confirmed"), 2u) << run.output;
  EXPECT_NE(run.output.find("Window closed: UI/UIMessageBox (GUID 3)"), std::string::npos)
      << run.output;
}

// SIGTERM while the client runs none of its scripts: the frame ends as usual and the run
// quits with status 0 and no error line, bounded or not.
TEST(GameChecks, SigtermBetweenScriptsEndsABoundedRunWithStatusZero) {
  TempApp app("sigterm");
  app.Write("Resources/Lua/Main.lua",
            "function Main() Debug.Log('idle from here') UpdateBeat:Add(function() end) end\n");
  const Outcome run = RunQuill(
      {"run", app.App().string(), "--data", app.Data(), "--clock", "paced", "--frames", "3000"}, -1,
      {"idle from here", false});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[E]"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Quill host: quit after"), std::string::npos) << run.output;
}

// A misspelt host member: calling it says which members come close, reading it stays nil
// (feature tests); a value of the wrong kind for a property names the property; a
// trailing optional argument may be left out.
TEST(GameChecks, ScriptMistakesSayWhatWouldHaveBeenMeant) {
  TempApp app("mistakes");
  app.Write("Resources/Lua/Main.lua",
            "function Main()\n"
            "  Debug.Log('read: ' .. tostring(GameUtils.ToMoneyStrin))\n"
            "  local ok, err = pcall(function() Time.timeScale = 'fast' end)\n"
            "  Debug.Log('assigned: ' .. err)\n"
            "  TCPClientMgr.Instance:SendPacket(1003, 'body', enSocketType.SocketType_Login)\n"
            "  Debug.Log('sent without reply ids')\n"
            "  GameUtils.ToMoneyStrin(5)\n"
            "end\n");
  const Outcome run = app.Run(3);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("read: nil"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("assigned: " + (app.App() / "Resources/Lua/Main.lua").string() +
                            ":3: bad value for property 'timeScale' (number expected, got string)"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("sent without reply ids"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Main.lua:7: attempt to call field 'ToMoneyStrin' (a nil value) "
                            "(did you mean GameUtils.ToMoneyString?)"),
            std::string::npos)
      << run.output;
}

// Each kind of mistake, made in the new game: the run ends with status 1, names the file
// and line, and says it stops only after the error it stops for.
TEST(GameChecks, EveryScriptAndContentErrorFailsABoundedRunWithItsFileAndLine) {
  struct Case {
    const char* name;
    // Changes the new game; returns what the output must hold.
    std::vector<std::string> (*make)(TempApp&);
  };
  const Case cases[] = {
      {"an error in a window module's Awake",
       [](TempApp& app) -> std::vector<std::string> {
         app.Write(kWindowScript,
                   "local M = {}\nfunction M.New() return M end\n"
                   "function M:Awake() error('awake failed') end\nreturn M\n");
         return {"UIHello.lua:3: awake failed"};
       }},
      {"a syntax error in a window module",
       [](TempApp& app) -> std::vector<std::string> {
         app.Write(kWindowScript, "local M = {\nfunction M.New() end\nreturn M\n");
         return {"UIHello.lua:2:"};
       }},
      {"a missing window module",
       [](TempApp& app) -> std::vector<std::string> {
         fs::remove(app.App() / kWindowScript);
         return {"no script 'UI/UIHello.lua' in the script folders",
                 (app.App() / "Resources/Lua").string()};
       }},
      {"a window module named in another letter case",
       [](TempApp& app) -> std::vector<std::string> {
         fs::rename(app.App() / kWindowScript, app.App() / "Resources/Lua/UI/uihello.lua");
         return {"UI/uihello.lua differs only in letter case"};
       }},
      {"the host's required module missing",
       [](TempApp& app) -> std::vector<std::string> {
         fs::remove(app.App() / "Resources/Lua/Utils/ViewUtils.lua");
         return {"no script 'Utils/ViewUtils.lua'"};
       }},
      {"a template naming an unknown component",
       [](TempApp& app) -> std::vector<std::string> {
         EXPECT_TRUE(app.Edit(kWindowTemplate, "\"type\": \"Button\"", "\"type\": \"Buton\""));
         const int line = LineOf(app.Read(kWindowTemplate), "\"Buton\"");
         return {"UIHello.prefab.json\" line " + std::to_string(line) +
                 ": unknown component type \"Buton\""};
       }},
      {"a template naming an unknown field",
       [](TempApp& app) -> std::vector<std::string> {
         EXPECT_TRUE(app.Edit(kWindowTemplate, "\"fontSize\": 26", "\"fontsize\": 26"));
         const int line = LineOf(app.Read(kWindowTemplate), "\"fontsize\"");
         return {"UIHello.prefab.json\" line " + std::to_string(line) +
                     ": Text on \"Label\" has no field \"fontsize\"",
                 "fontSize"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempApp app("errors");
    ASSERT_TRUE(app.MakeNew());
    const std::vector<std::string> expected = c.make(app);
    const Outcome bounded = app.Run(20);
    EXPECT_EQ(bounded.status, 1) << bounded.output;
    for (const std::string& text : expected)
      EXPECT_NE(bounded.output.find(text), std::string::npos) << text << "\n" << bounded.output;
    const Outcome stopped = app.Run(200, {"--stop-on-script-error"});
    EXPECT_EQ(stopped.status, 1) << stopped.output;
    const std::size_t error = stopped.output.find(expected.front());
    const std::size_t stop = stopped.output.find("stopping at the first script error");
    ASSERT_NE(error, std::string::npos) << stopped.output;
    ASSERT_NE(stop, std::string::npos) << stopped.output;
    EXPECT_LT(error, stop) << stopped.output;
    EXPECT_EQ(stopped.output.find("quit after 200 frames"), std::string::npos) << stopped.output;
  }
}

TEST(GameChecks, SettingsAreCheckedBeforeTheStart) {
  struct Case {
    const char* name;
    const char* settings;
    std::vector<std::string> more;  // options
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {"does not parse",
       "{\n  \"app\": {\"version\": \"1.00\"},\n  \"web\": {\"apiUrl\" \"x\"}\n}",
       {},
       2,
       "settings.json does not parse at line 3, column 22: syntax error"},
      {"not an object", "[1, 2]", {}, 2, "is not a JSON object"},
      {"a mis-cased group",
       "{\"ipconfig\": {\"loginPort\": 9100}}",
       {},
       0,
       "unknown key \"ipconfig\", not read (did you mean \"ipConfig\"?)"},
      {"a misspelt key",
       "{\"lua\": {\"watchdogSecond\": 2}}",
       {},
       0,
       "(did you mean \"lua.watchdogSeconds\"?)"},
      {"a number as text",
       "{\"lua\": {\"watchdogSeconds\": \"two\"}}",
       {},
       2,
       "\"lua.watchdogSeconds\" must be a number, not text"},
      {"a version as a number",
       "{\"app\": {\"version\": 1.05}}",
       {},
       2,
       "\"app.version\" must be text holding a decimal number"},
      {"a flag as text",
       "{\"update\": {\"checkMd5\": \"yes\"}}",
       {},
       2,
       "\"update.checkMd5\" must be true or false, not text"},
      {"a network limit as text",
       "{\"transport\": {\"connectTimeoutSeconds\": \"3\"}}",
       {},
       2,
       "\"transport.connectTimeoutSeconds\" must be a number, not text"},
      {"a group as a value", "{\"web\": 3}", {}, 2, "\"web\" must be an object of settings"},
      {"an override of the wrong kind",
       "{}",
       {"--set", "lua.unsafeLibraries=1"},
       2,
       "\"lua.unsafeLibraries\" must be true or false, not a number"},
      {"a version given on the command line",
       "{}",
       {"--set", "app.version=1.05"},
       0,
       "Setting app.version given on the command line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempApp app("settings");
    ASSERT_TRUE(app.MakeNew());
    app.Write("settings.json", c.settings);
    const Outcome run = app.Run(5, c.more);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    if (c.status == 2) {
      EXPECT_NE(run.output.find("not started: the settings need mending"), std::string::npos)
          << run.output;
      EXPECT_EQ(run.output.find("Main.lua loaded"), std::string::npos) << run.output;
    }
  }
}

// A handler that never returns: interpreted, it is interrupted at its line once and the
// run quits after that frame; compiled (no hooks run) or in C, the client exits on its
// own a second after the limit, naming the handler it was in.
TEST(GameChecks, ARunawayFrameEndsTheRunNamingItsHandler) {
  struct Case {
    const char* name;
    const char* runaway;
    const char* expected;
  };
  const Case cases[] = {
      {"compiled", "while true do end", "could not be interrupted"},
      {"in C", "require('socket.core').sleep(60)", "could not be interrupted"},
      {"interpreted", "jit.off() while true do end", "Main.lua:3: frame 4 ran longer than 0.5 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempApp app("runaway");
    app.Write("Resources/Lua/Main.lua",
              std::string("function Main()\n  UpdateBeat:Add(function()\n") +
                  "    if Time.frameCount == 4 then " + c.runaway + " end\n  end)\nend\n");
    const auto start = std::chrono::steady_clock::now();
    const Outcome run = app.Run(100, {"--set", "lua.frameLimitSeconds=0.5"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(setting lua.frameLimitSeconds) in the script entry " +
                              (app.App() / "Resources/Lua/Main.lua").string() + ":2"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Count(run.output, "frame 4 ran longer than"), 1u) << run.output;
    EXPECT_LT(took, std::chrono::seconds(10));
  }
}

}  // namespace

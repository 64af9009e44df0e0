// The tools of a game developer, on the program as it runs: live reload (--watch), the
// profiler (--profile) and the debugger (--debug, a small Debug Adapter Protocol client
// here). Every wait is bounded; a program that does not end in time is killed.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LiveQuill.h"
#include "TempApp.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> RunArgs(const TempApp& app, std::vector<std::string> more) {
  std::vector<std::string> args = {"run", app.App().string(), "--data", app.Data()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(LiveReload, AChangedScriptRestartsTheStateWithinASecondAndKeepsTheOpenWindows) {
  TempApp app("watch");
  ASSERT_TRUE(app.MakeNew());
  app.Write("open-box.txt", "after UIHello 3 click 640,300\n");
  LiveQuill quill(RunArgs(app, {"--clock", "paced", "--frames", "900", "--watch", "--input",
                                (app.App() / "open-box.txt").string()}));
  ASSERT_TRUE(quill.WaitFor("Window opened: UI/UIMessageBox", 10s)) << quill.output();

  // A changed window script: a fresh state, and both windows open again in it.
  std::size_t mark = quill.output().size();
  auto changed = std::chrono::steady_clock::now();
  ASSERT_TRUE(app.Edit("Resources/Lua/UI/UIHello.lua", "\"UIHello: ready\"",
                       "\"UIHello: ready, second edition\""));
  ASSERT_TRUE(quill.WaitFor("UIHello: ready, second edition", 5s, mark)) << quill.output();
  EXPECT_LT(std::chrono::steady_clock::now() - changed, 1s);
  ASSERT_TRUE(quill.WaitFor("Live reload: Lua state restarted, 2 window(s) open again", 5s, mark))
      << quill.output();
  EXPECT_LT(std::chrono::steady_clock::now() - changed, 1s);
  const std::string after = quill.output().substr(mark);
  EXPECT_NE(after.find("Live reload: changed UI/UIHello"), std::string::npos) << after;
  EXPECT_NE(after.find("LGameMgr: started"), std::string::npos) << after;
  EXPECT_NE(after.find("Window opened: UI/UIMessageBox"), std::string::npos) << after;

  // A game that takes changes itself: once its handler is in the state, no restart.
  mark = quill.output().size();
  ASSERT_TRUE(app.Edit("Resources/Lua/Global/LGameMgr.lua",
                       "-- function LGameMgr.OnScriptsChanged(modules) return false end",
                       "function LGameMgr.OnScriptsChanged(modules)\n"
                       "  Debug.Log('LGameMgr: took ' .. table.concat(modules, ' '))\n"
                       "  return true\nend"));
  ASSERT_TRUE(quill.WaitFor("Lua state restarted", 5s, mark)) << quill.output();
  mark = quill.output().size();
  app.Write("Resources/Lua/Extra/Notes.lua", "return {}\n");
  ASSERT_TRUE(quill.WaitFor("LGameMgr: took Extra/Notes", 5s, mark)) << quill.output();
  ASSERT_TRUE(quill.WaitFor("the game took the change", 5s, mark)) << quill.output();
  EXPECT_EQ(quill.output().find("Lua state restarted", mark), std::string::npos) << quill.output();

  kill(quill.pid(), SIGTERM);
  EXPECT_EQ(quill.Finish(10s), 0) << quill.output();
}

// A known hot function comes first in the summary and in most samples of the folded
// stacks; the frame phases are there too. Scripts cannot start the profiler themselves.
TEST(Profiler, AProfileNamesTheHotFunctionFirst) {
  TempApp app("profile");
  app.Write("Resources/Lua/Main.lua",
            "local function busy(n)\n  local s = 0\n  for i = 1, n do s = s + math.sin(i) end\n"
            "  return s\nend\n"
            "local function idle(n) local s = 0 for i = 1, n do s = s + i end return s end\n"
            "function Main()\n"
            "  Debug.Log('profiler for scripts: ' .. tostring(pcall(require, 'jit.profile')))\n"
            "  UpdateBeat:Add(function() busy(300000) idle(1000) end)\nend\n");
  const fs::path file = app.root() / "profile.folded";
  const Outcome run = app.Run(40, {"--profile", file.string()});
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string main = (app.App() / "Resources/Lua/Main.lua").string();
  EXPECT_NE(run.output.find("Profile: top 1: " + main + ":busy "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Profile: update: host "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("profiler for scripts: false"), std::string::npos) << run.output;
  std::ifstream in(file);
  std::int64_t busy = 0, all = 0;
  for (std::string line; std::getline(in, line);) {
    const std::size_t space = line.rfind(' ');
    ASSERT_NE(space, std::string::npos) << line;
    const std::int64_t count = std::stoll(line.substr(space + 1));
    all += count;
    if (line.find(main + ":busy ") != std::string::npos) busy += count;
  }
  EXPECT_GT(all, 0);
  EXPECT_GT(busy * 2, all);
}

}  // namespace

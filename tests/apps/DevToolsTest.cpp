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

}  // namespace

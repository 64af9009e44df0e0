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

#include <nlohmann/json.hpp>

#include "DapClient.h"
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

TEST(Debugger, AClientStopsAtABreakpointReadsLocalsStepsAndContinues) {
  TempApp app("debug");
  app.Write("Resources/Lua/Main.lua",
            "local function add(a, b)\n"                     // 1
            "  local sum = a + b\n"                          // 2
            "  return sum\n"                                 // 3
            "end\n"                                          // 4
            "function Main()\n"                              // 5
            "  UpdateBeat:Add(function()\n"                  // 6
            "    if Time.frameCount ~= 3 then return end\n"  // 7
            "    local total = 0\n"                          // 8
            "    for i = 1, 3 do\n"                          // 9
            "      total = total + add(i, 3)\n"              // 10
            "    end\n"                                      // 11
            "    Debug.Log('total ' .. total)\n"             // 12
            "  end)\n"                                       // 13
            "end\n");
  const std::string main = (app.App() / "Resources/Lua/Main.lua").string();
  LiveQuill quill(RunArgs(app, {"--clock", "fixed", "--frames", "6", "--debug", "0"}));
  ASSERT_TRUE(quill.WaitFor("(Debug Adapter Protocol)", 10s)) << quill.output();
  const std::string marker = "listening on 127.0.0.1:";
  const int port = std::stoi(quill.output().substr(quill.output().find(marker) + marker.size()));
  DapClient client(port);
  ASSERT_TRUE(client.connected());

  EXPECT_TRUE(client.Request("initialize", {{"adapterID", "quill"}})["success"]);
  EXPECT_FALSE(client.WaitEvent("initialized").is_null());
  EXPECT_TRUE(client.Request("attach")["success"]);
  // The second call of add: a condition on its argument.
  const nlohmann::json set = client.Request(
      "setBreakpoints",
      {{"source", {{"path", main}}}, {"breakpoints", {{{"line", 2}, {"condition", "a == 2"}}}}});
  EXPECT_TRUE(set["body"]["breakpoints"][0]["verified"]) << set;
  EXPECT_TRUE(client.Request("setExceptionBreakpoints", {{"filters", {"error"}}})["success"]);
  EXPECT_TRUE(client.Request("configurationDone")["success"]);

  nlohmann::json stopped = client.WaitEvent("stopped");
  ASSERT_FALSE(stopped.is_null()) << quill.output();
  EXPECT_EQ(stopped["body"]["reason"], "breakpoint");
  nlohmann::json trace = client.Request("stackTrace", {{"threadId", 1}});
  nlohmann::json top = trace["body"]["stackFrames"][0];
  EXPECT_EQ(top["line"], 2) << trace;
  EXPECT_EQ(top["source"]["path"], main) << trace;
  EXPECT_EQ(ValueOf(client, ScopeOf(client, top["id"], "Locals"), "a"), "2");
  EXPECT_EQ(ValueOf(client, ScopeOf(client, top["id"], "Locals"), "b"), "3");

  // Over the line: sum is set.
  EXPECT_TRUE(client.Request("next", {{"threadId", 1}})["success"]);
  stopped = client.WaitEvent("stopped");
  ASSERT_FALSE(stopped.is_null()) << quill.output();
  EXPECT_EQ(stopped["body"]["reason"], "step");
  trace = client.Request("stackTrace", {{"threadId", 1}});
  top = trace["body"]["stackFrames"][0];
  EXPECT_EQ(top["line"], 3) << trace;
  EXPECT_EQ(ValueOf(client, ScopeOf(client, top["id"], "Locals"), "sum"), "5");

  // Out to the handler, back on the line of the call (its sum not yet added): its locals,
  // its upvalue add, a global, and an evaluation there.
  EXPECT_TRUE(client.Request("stepOut", {{"threadId", 1}})["success"]);
  stopped = client.WaitEvent("stopped");
  ASSERT_FALSE(stopped.is_null()) << quill.output();
  trace = client.Request("stackTrace", {{"threadId", 1}});
  top = trace["body"]["stackFrames"][0];
  EXPECT_EQ(top["source"]["path"], main) << trace;
  EXPECT_EQ(top["line"], 10) << trace;
  EXPECT_EQ(ValueOf(client, ScopeOf(client, top["id"], "Locals"), "total"), "4");
  EXPECT_EQ(ValueOf(client, ScopeOf(client, top["id"], "Locals"), "i"), "2");
  EXPECT_EQ(ValueOf(client, ScopeOf(client, top["id"], "Upvalues"), "add"),
            "function at " + main + ":1");
  EXPECT_EQ(ValueOf(client, ScopeOf(client, top["id"], "Globals"), "Main"),
            "function at " + main + ":5");
  const nlohmann::json sum =
      client.Request("evaluate", {{"expression", "total * 2 + add(1, 1)"}, {"frameId", top["id"]}});
  EXPECT_EQ(sum["body"]["result"], "10") << sum;

  EXPECT_TRUE(client.Request("continue", {{"threadId", 1}})["success"]);
  EXPECT_TRUE(quill.WaitFor("total 15", 10s)) << quill.output();
  EXPECT_EQ(quill.Finish(10s), 0) << quill.output();
  EXPECT_NE(quill.output().find("Debugger: a client attached"), std::string::npos);
}

TEST(Debugger, AScriptErrorStopsWhereItIsRaised) {
  TempApp app("debug-error");
  app.Write("Resources/Lua/Main.lua",
            "function Main()\n  UpdateBeat:Add(function()\n"
            "    local frame = Time.frameCount\n"
            "    if frame == 2 then error('boom at ' .. frame) end\n  end)\nend\n");
  LiveQuill quill(RunArgs(app, {"--clock", "fixed", "--frames", "4", "--debug", "0"}));
  ASSERT_TRUE(quill.WaitFor("(Debug Adapter Protocol)", 10s)) << quill.output();
  const std::string marker = "listening on 127.0.0.1:";
  DapClient client(std::stoi(quill.output().substr(quill.output().find(marker) + marker.size())));
  ASSERT_TRUE(client.connected());
  client.Request("initialize");
  client.Request("setExceptionBreakpoints", {{"filters", {"error"}}});
  client.Request("configurationDone");
  const nlohmann::json stopped = client.WaitEvent("stopped");
  ASSERT_FALSE(stopped.is_null()) << quill.output();
  EXPECT_EQ(stopped["body"]["reason"], "exception");
  EXPECT_NE(stopped["body"]["text"].get<std::string>().find("boom at 2"), std::string::npos);
  const nlohmann::json trace = client.Request("stackTrace", {{"threadId", 1}});
  nlohmann::json raisedIn;
  for (const nlohmann::json& frame : trace["body"]["stackFrames"])
    if (frame.contains("source") && frame["source"].value("name", "") == "Main.lua") {
      raisedIn = frame;
      break;
    }
  ASSERT_FALSE(raisedIn.is_null()) << trace;
  EXPECT_EQ(raisedIn["line"], 4) << trace;
  EXPECT_EQ(ValueOf(client, ScopeOf(client, raisedIn["id"], "Locals"), "frame"), "2");
  client.Request("continue", {{"threadId", 1}});
  // The error goes on to the host as without a debugger: the bounded run fails.
  EXPECT_EQ(quill.Finish(10s), 1) << quill.output();
}

// Without the option nothing listens, and the JIT stays on.
TEST(Debugger, NothingOfItRunsWithoutTheOption) {
  TempApp app("no-debug");
  app.Write("Resources/Lua/Main.lua",
            "function Main() Debug.Log('jit ' .. tostring((jit.status()))) end\n");
  const Outcome run = app.Run(3);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("jit true"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Debugger"), std::string::npos) << run.output;
}

}  // namespace

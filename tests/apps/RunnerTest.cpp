// `quill run` end to end: the real program, the sample game and broken app folders. A
// broken script or settings file is a log line naming it, never a crash; bad options are
// a message and exit status 2; SIGTERM ends the client after the frame in progress.
#include <gtest/gtest.h>

#include "RunQuill.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("quill-runner-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(root_);
    fs::create_directories(App() / "Resources" / "Lua");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path App() const { return root_ / "app"; }
  std::string Data() const { return (root_ / "data").string(); }
  void Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((App() / relative).parent_path());
    std::ofstream(App() / relative, std::ios::binary) << text;
  }
  Outcome RunApp(int frames) {
    return RunQuill({"run", App().string(), "--data", Data(), "--frames", std::to_string(frames),
                     "--clock", "fixed"});
  }

  fs::path root_;
};

TEST_F(RunnerTest, TheSampleGameStartsItsGameAndQuitsWhenItsFramesAreSpent) {
  const Outcome run =
      RunQuill({"run", QUILL_SAMPLE_DIR, "--data", Data(), "--frames", "120", "--clock", "fixed"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("LGameMgr: game started in a fresh Lua state"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Quill host: quit after 120 frames"), std::string::npos) << run.output;
  EXPECT_TRUE(fs::is_directory(Data())) << run.output;
}

TEST_F(RunnerTest, TheSampleOpensItsLobbyFromTheBundlesTheBuildPacked) {
  fs::copy(QUILL_SAMPLE_DATA, Data(), fs::copy_options::recursive);
  const Outcome run =
      RunQuill({"run", QUILL_SAMPLE_DIR, "--data", Data(), "--frames", "60", "--clock", "fixed"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("LGameMgr: scene Lobby, music on"), std::string::npos) << run.output;
  // No error but the network's: no game or operator server runs for this test.
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[E]") == std::string::npos) continue;
    EXPECT_TRUE(line.find("WebSocket onError: ") != std::string::npos ||
                line.find("web request ") != std::string::npos)
        << line;
  }
}

// A game script that fails to hear of a window does not stop the window from opening, and
// counts as a script error of the run.
TEST_F(RunnerTest, AFailingOnUIOpenLeavesTheWindowOpenAndFailsTheRun) {
  fs::copy(QUILL_SAMPLE_DIR, App(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The game scripts come in the resource pack: a first run unpacks them, then one is
  // changed where the client reads it.
  ASSERT_EQ(RunApp(30).status, 0);
  const fs::path game = fs::path(Data()) / "Downloads/StreamingAssets/Lua/Global/LGameMgr.lua";
  std::ifstream in(game);
  std::string script((std::istreambuf_iterator<char>(in)), {});
  in.close();
  script.insert(script.rfind("return LGameMgr"),
                "function LGameMgr.OnUIOpen(ui) error('no ears') end\n");
  std::ofstream(game, std::ios::binary) << script;
  const Outcome run = RunApp(60);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("LGameMgr.OnUIOpen: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("UILobby: ready"), std::string::npos) << run.output;
}

TEST_F(RunnerTest, BrokenAppFoldersAreLoggedByNameAndABoundedRunFails) {
  struct Case {
    const char* name;
    const char* file;  // relative to the app folder; empty: none written
    const char* text;
    const char* expected;
    int status;  // of a run bounded by --frames: 1 when a script error reached the host
  };
  const Case cases[] = {
      {"missing entry script", "", "", "Main.lua", 1},
      {"entry script raises", "Resources/Lua/Main.lua", "error('boom at start')",
       "Main.lua:1: boom at start", 1},
      {"entry script does not compile", "Resources/Lua/Main.lua", "local = 1", "Main.lua", 1},
      {"no Main function", "Resources/Lua/Main.lua", "local x = 1", "no global function Main", 1},
      {"no game module", "Resources/Lua/Main.lua",
       "function Main() GameMgr.Instance:StartGame(false) end", "Global/LGameMgr", 1},
      {"a handler fails later", "Resources/Lua/Main.lua",
       "function Main() UpdateBeat:Add(function() if Time.frameCount == 3 then error('late') end "
       "end) end",
       "late", 1},
      // Errors that scripts catch, and error lines logged on purpose, are not failures.
      {"caught and logged on purpose", "Resources/Lua/Main.lua",
       "function Main() pcall(error, 'caught') Debug.LogError('server unreachable') end",
       "server unreachable", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(App() / "Resources" / "Lua" / "Main.lua");
    fs::remove_all(App() / "settings.json");
    if (*c.file) Write(c.file, c.text);
    const Outcome run = RunApp(5);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Quill host: quit after 5 frames"), std::string::npos) << run.output;
  }
}

TEST_F(RunnerTest, StopOnScriptErrorEndsTheRunAfterTheFrameOfTheFirstError) {
  Write("Resources/Lua/Main.lua",
        "function Main() UpdateBeat:Add(function() "
        "if Time.frameCount == 4 then error('first failure') end end) end");
  const Outcome run = RunQuill({"run", App().string(), "--data", Data(), "--clock", "fixed",
                                "--frames", "100", "--stop-on-script-error"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("first failure"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Quill host: quit after 4 frames"), std::string::npos) << run.output;
  // Without a frame bound too.
  const Outcome unbounded = RunQuill(
      {"run", App().string(), "--data", Data(), "--clock", "fixed", "--stop-on-script-error"});
  EXPECT_EQ(unbounded.status, 1) << unbounded.output;
  EXPECT_NE(unbounded.output.find("Quill host: quit after 4 frames"), std::string::npos)
      << unbounded.output;
}

TEST_F(RunnerTest, OsExitEndsTheClientInTheQuitOrderWithItsStatus) {
  Write("Resources/Lua/Main.lua",
        "function Main() UpdateBeat:Add(function() "
        "if Time.frameCount == 3 then os.exit(7) end end) end");
  const Outcome run = RunApp(50);
  EXPECT_EQ(run.status, 7) << run.output;
  EXPECT_NE(run.output.find("Quill host: quit after 3 frames"), std::string::npos) << run.output;
}

// The input file's key steps reach scripts through Input in the frames they name; a step
// naming no key is refused with what would have been accepted.
TEST_F(RunnerTest, KeyStepsOfTheInputFileReachScriptsInTheirFrames) {
  Write("Resources/Lua/Main.lua",
        "function Main() UpdateBeat:Add(function() local f = Time.frameCount\n"
        "if Input.GetKeyDown(KeyCode.A) then Debug.LogWarning('A down ' .. f) end\n"
        "if Input.GetKeyUp('a') then Debug.LogWarning('A up ' .. f) end\n"
        "if Input.GetKey('Space') then Debug.LogWarning('Space held ' .. f) end\n"
        "if Input.GetKeyUp(KeyCode.Space) then Debug.LogWarning('Space up ' .. f) end end) end");
  Write("keys.txt", "at 5 key A\nat 8 hold Space 3  # three frames\n");
  const Outcome run = RunQuill({"run", App().string(), "--data", Data(), "--clock", "fixed",
                                "--frames", "15", "--input", (App() / "keys.txt").string()});
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* line : {"A down 5", "A up 6", "Space held 8", "Space held 10", "Space up 11"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  for (const char* line : {"A down 6", "Space held 7", "Space held 11"})
    EXPECT_EQ(run.output.find(line), std::string::npos) << line << "\n" << run.output;

  Write("bad.txt", "at 5 key Hyper\n");
  const Outcome bad = RunQuill({"run", App().string(), "--data", Data(), "--clock", "fixed",
                                "--frames", "3", "--input", (App() / "bad.txt").string()});
  EXPECT_EQ(bad.status, 2) << bad.output;
  EXPECT_NE(bad.output.find("unknown key \"Hyper\""), std::string::npos) << bad.output;
  EXPECT_NE(bad.output.find("LeftShift"), std::string::npos) << bad.output;
}

// Headless, frames are drawn only for the screenshots asked for; one that cannot be
// written, one whose frame never comes and a window without a display are each a log
// line, and the client plays on.
TEST_F(RunnerTest, ScreenshotsAreWrittenHeadlessAndWhatCannotBeDoneIsLogged) {
  Write("Resources/Lua/Main.lua", "function Main() end");
  const std::string shot = (root_ / "shot.png").string();
  const std::string unwritable = (root_ / "no-such-folder" / "shot.png").string();
  const Outcome run = [&] {
    // No display: the window is refused and the run goes on headless.
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const Outcome out =
        RunQuill({"run",          App().string(), "--data", Data(),     "--frames",
                  "10",           "--clock",      "fixed",  "--window", "--size",
                  "320x200",      "--screenshot", shot,     "--at",     "4",
                  "--screenshot", unwritable,     "--at",   "5",        "--screenshot",
                  shot + ".late", "--at",         "50",     "--overlay"});
    if (display)
      setenv("DISPLAY", saved.c_str(), 1);
    else
      unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    return out;
  }();
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("The window could not open"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("goes on headless"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Screenshot of frame 4 written"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Screenshot of frame 5 was not written"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("of frame 50 was not taken: the client ran 10 frames"),
            std::string::npos)
      << run.output;
  std::ifstream png(shot, std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_FALSE(fs::exists(root_ / "no-such-folder"));
}

TEST_F(RunnerTest, BadCommandLinesAreRefusedWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "usage:"},
      {{"fly"}, "usage:"},
      {{"run"}, "usage:"},
      {{"run", "/no/such/app/folder"}, "does not exist"},
      {{"run", QUILL_SAMPLE_DIR, "--frames", "x"}, "--frames needs a whole number"},
      {{"run", QUILL_SAMPLE_DIR, "--frames", "-3"}, "--frames needs a whole number"},
      {{"run", QUILL_SAMPLE_DIR, "--clock", "slow"}, "--clock is real, fixed or paced"},
      {{"run", QUILL_SAMPLE_DIR, "--log"}, "--log needs a value"},
      {{"run", QUILL_SAMPLE_DIR, "--colour"}, "unknown option --colour"},
      {{"run", QUILL_SAMPLE_DIR, "--frame", "3"},
       "unknown option --frame (did you mean --frames?)"},
      {{"run", QUILL_SAMPLE_DIR, "--debug", "port"}, "--debug needs a port number"},
      {{"api", "NoSuchClass"}, "no class NoSuchClass"},
      {{"run", QUILL_SAMPLE_DIR, "--data", ""}, "--data needs a folder"},
      {{"run", QUILL_SAMPLE_DIR, "--size", "1280"}, "--size is WIDTHxHEIGHT"},
      {{"run", QUILL_SAMPLE_DIR, "--size", "0x720"}, "--size is WIDTHxHEIGHT"},
      {{"run", QUILL_SAMPLE_DIR, "--size", "99999x720"}, "--size is WIDTHxHEIGHT"},
      {{"run", QUILL_SAMPLE_DIR, "--screenshot", "a.png"}, "followed by --at FRAME"},
      {{"run", QUILL_SAMPLE_DIR, "--screenshot", "a.png", "--at", "x"}, "whole number"},
      {{"run", QUILL_SAMPLE_DIR, "--screenshot", "", "--at", "3"}, "needs a file name"},
  };
  for (const Case& c : cases) {
    const Outcome run = RunQuill(c.args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
  }
}

TEST_F(RunnerTest, SigtermEndsARealClockClientInTheQuitOrder) {
  Write("Resources/Lua/Main.lua", "Debug.Log('entry script ran')");
  const Outcome run = RunQuill({"run", App().string(), "--data", Data()}, 1500);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("entry script ran"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Quill host: quit after "), std::string::npos) << run.output;
}

// A script that never returns ends on SIGTERM: interpreted code is interrupted by the
// signal's hook and the client quits in its usual order (status 0); a long call into C
// runs no hooks and ends with 128 + the signal number 2 s after the signal; LuaJIT's
// compiled code may end either way (its traces run no hooks, but they do not always keep
// running). The signal goes 300 ms after the runaway began, or once the C call sleeps.
TEST_F(RunnerTest, SigtermEndsARunawayScript) {
  const std::string interrupted = "interrupted by SIGTERM";
  const std::string escaped = "did not stop within 2 s of SIGTERM";
  struct Case {
    const char* name;
    const char* runaway;
    bool mayEscape, mayBeInterrupted;
    bool inC;
  };
  const Case cases[] = {
      {"interpreted", "jit.off() while true do end", false, true, false},
      {"in C", "require('socket.core').sleep(60)", true, false, true},
      {"compiled", "while true do end", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("Resources/Lua/Main.lua",
          std::string("function Main() UpdateBeat:Add(function() Debug.LogWarning('spinning') ") +
              c.runaway + " end) end");
    const Outcome run =
        RunQuill({"run", App().string(), "--data", Data()}, -1, {"spinning", c.inC});
    if (run.status == 0) {
      EXPECT_TRUE(c.mayBeInterrupted) << run.output;
      EXPECT_NE(run.output.find(interrupted), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("Quill host: quit after"), std::string::npos) << run.output;
    } else {
      EXPECT_TRUE(c.mayEscape) << run.output;
      EXPECT_EQ(run.status, 128 + SIGTERM) << run.output;
      EXPECT_NE(run.output.find(escaped), std::string::npos) << run.output;
    }
  }
}

}  // namespace

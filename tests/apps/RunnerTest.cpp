// `quill run` end to end: the real program, the sample game and broken app folders. A
// broken script or settings file is a log line naming it, never a crash; bad options are
// a message and exit status 2; SIGTERM ends the client after the frame in progress.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string output;
};

// When a runaway client gets SIGTERM: once its output holds `marker`, and then either 300 ms
// later (it is busy in Lua by then) or, with `inSleep`, once its main thread sleeps in the
// kernel (inside a long call into C).
struct TermWhen {
  std::string marker;
  bool inSleep = false;
};

// True when the process's main thread is in nanosleep or clock_nanosleep.
bool MainThreadSleeps(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  return (syscall >> number) && (number == SYS_nanosleep || number == SYS_clock_nanosleep);
}

void TerminateWhen(pid_t pid, const TermWhen& when) {
  if (!when.inSleep) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  } else {
    for (int i = 0; i < 1000 && !MainThreadSleeps(pid); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGTERM);
}

// Runs the program with `args` (no shell: each one argument), output and errors together.
// SIGTERM goes to it after `termAfterMs`, or as `termWhen` says.
Outcome RunQuill(const std::vector<std::string>& args, int termAfterMs = -1,
                 const TermWhen& termWhen = {}) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv{const_cast<char*>(QUILL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(QUILL_BINARY, argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::thread terminator;
  if (termAfterMs >= 0) {
    terminator = std::thread([pid, termAfterMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(termAfterMs));
      kill(pid, SIGTERM);
    });
  }
  Outcome out;
  std::array<char, 4096> chunk;
  ssize_t n = 0;
  bool termSent = false;
  while ((n = read(pipeFds[0], chunk.data(), chunk.size())) > 0) {
    out.output.append(chunk.data(), n);
    if (!termWhen.marker.empty() && !termSent &&
        out.output.find(termWhen.marker) != std::string::npos) {
      TerminateWhen(pid, termWhen);
      termSent = true;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (terminator.joinable()) terminator.join();
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return out;
}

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
      {"settings do not parse", "settings.json", "{bad", "settings.json does not parse", 1},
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
      {{"run", QUILL_SAMPLE_DIR, "--clock", "slow"}, "--clock is real or fixed"},
      {{"run", QUILL_SAMPLE_DIR, "--log"}, "--log needs a value"},
      {{"run", QUILL_SAMPLE_DIR, "--colour"}, "unknown option --colour"},
      {{"run", QUILL_SAMPLE_DIR, "--data", ""}, "--data needs a folder"},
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

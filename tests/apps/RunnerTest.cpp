// `quill run` end to end: the real program, the sample game and broken app folders. A
// broken script or settings file is a log line naming it, never a crash; bad options are
// a message and exit status 2; SIGTERM ends the client after the frame in progress.
#include <gtest/gtest.h>

#include <signal.h>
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

// Runs the program with `args` (no shell: each one argument), output and errors together.
Outcome RunQuill(const std::vector<std::string>& args, int termAfterMs = -1) {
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
  while ((n = read(pipeFds[0], chunk.data(), chunk.size())) > 0) out.output.append(chunk.data(), n);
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

TEST_F(RunnerTest, TheSampleOpensItsLobbyFromTheBundlesTheBuildPacked) {
  fs::copy(QUILL_SAMPLE_DATA, Data(), fs::copy_options::recursive);
  const Outcome run =
      RunQuill({"run", QUILL_SAMPLE_DIR, "--data", Data(), "--frames", "60", "--clock", "fixed"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("LGameMgr: scene Lobby, music on"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[E]"), std::string::npos) << run.output;
}

TEST_F(RunnerTest, BrokenAppFoldersAreLoggedByNameAndTheLoopGoesOn) {
  struct Case {
    const char* name;
    const char* file;  // relative to the app folder; empty: none written
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"missing entry script", "", "", "Main.lua"},
      {"entry script raises", "Resources/Lua/Main.lua", "error('boom at start')",
       "Main.lua:1: boom at start"},
      {"entry script does not compile", "Resources/Lua/Main.lua", "local = 1", "Main.lua"},
      {"settings do not parse", "settings.json", "{bad", "settings.json does not parse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(App() / "Resources" / "Lua" / "Main.lua");
    fs::remove_all(App() / "settings.json");
    if (*c.file) Write(c.file, c.text);
    const Outcome run = RunApp(5);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Quill host: quit after 5 frames"), std::string::npos) << run.output;
  }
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

}  // namespace

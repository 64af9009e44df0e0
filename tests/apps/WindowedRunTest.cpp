// The client in a real desktop window on a virtual X display (Xvfb, started and stopped
// here): a real X pointer click (xdotool) on the lobby's button reaches its Lua handler,
// a resize of the window is the screen's new size, and a screenshot of the window is
// written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A child process; its output (and errors) are read into `output` by a thread.
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::pair<std::string, std::string>>& env, int keepFd = -1) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      (void)keepFd;
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    reader_ = std::thread([this, fd = fds[0]] {
      char chunk[4096];
      ssize_t n;
      while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(chunk, static_cast<std::size_t>(n));
      }
      close(fd);
    });
  }
  ~Child() {
    Stop(SIGTERM);
    if (reader_.joinable()) reader_.join();
  }
  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Waits (within `seconds`) until the output holds `text`.
  bool WaitFor(const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (output().find(text) != std::string::npos) return true;
      if (Exited()) return output().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool Exited() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      pid_ = -1;
      return true;
    }
    return false;
  }
  // Waits for the exit (within `seconds`), then ends it.
  int Wait(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!Exited() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Stop(SIGKILL);
    if (reader_.joinable()) reader_.join();
    return status_;
  }
  void Stop(int signal) {
    if (pid_ > 0 && !Exited()) {
      kill(pid_, signal);
      int status = 0;
      waitpid(pid_, &status, 0);
      status_ = 128 + signal;
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::string output_;
};

// Runs a short command to its end; its output.
std::string RunToEnd(const std::string& program, const std::vector<std::string>& args,
                     const std::string& display) {
  Child child(program, args, {{"DISPLAY", display}});
  child.Wait(20);
  return child.output();
}

std::string FindProgram(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const fs::path p = fs::path(dir) / name;
    if (access(p.c_str(), X_OK) == 0) return p.string();
  }
  return {};
}

TEST(WindowedRun, ARealPointerClickReachesTheLobbysHandlerAndAScreenshotIsWritten) {
  const std::string xvfb = FindProgram("Xvfb"), xdotool = FindProgram("xdotool");
  if (xvfb.empty() || xdotool.empty())
    GTEST_SKIP() << "Xvfb or xdotool is not installed (tools/install-deps installs xvfb and "
                    "xdotool); the windowed run is not tested";
  // A display number of our own, unlikely to be taken; Xvfb refuses one that is.
  const std::string display = ":" + std::to_string(200 + getpid() % 500);
  Child server(xvfb, {display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"}, {});
  bool up = false;
  for (int i = 0; i < 100 && !up; ++i) {
    if (server.Exited()) break;
    up = RunToEnd(xdotool, {"getdisplaygeometry"}, display).find("1280") != std::string::npos;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!up) GTEST_SKIP() << "Xvfb could not start on " << display << ": " << server.output();

  const fs::path dir = fs::temp_directory_path() / ("quill-windowed-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(QUILL_SAMPLE_DATA, dir / "data", fs::copy_options::recursive);
  const std::string shot = (dir / "window.png").string();
  Child client(QUILL_BINARY,
               {"run", QUILL_SAMPLE_DIR, "--data", (dir / "data").string(), "--frames", "450",
                "--window", "--screenshot", shot, "--at", "420"},
               // The X, D-Bus and GL driver libraries keep allocations to the end by design;
               // leaks of our own code are the unit tests' business.
               {{"DISPLAY", display},
                {"SDL_VIDEODRIVER", "x11"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"ASAN_OPTIONS", "detect_leaks=0"}});
  ASSERT_TRUE(client.WaitFor("UILobby: ready", 60)) << client.output();
  ASSERT_NE(client.output().find("Window opened: 1280 x 720"), std::string::npos)
      << client.output();
  // The lobby's first button is at 340,360 from the lower left: 359 rows from the top.
  const std::string window = RunToEnd(xdotool, {"search", "--sync", "--name", "Quill"}, display);
  const std::string id = window.substr(0, window.find('\n'));
  ASSERT_FALSE(id.empty()) << "no window found";
  bool clicked = false;
  for (int attempt = 0; attempt < 5 && !clicked; ++attempt) {
    RunToEnd(xdotool, {"mousemove", "--window", id, "340", "359", "click", "1"}, display);
    clicked = client.WaitFor("UILobby: clicked BtnBox", 3);
  }
  EXPECT_TRUE(clicked) << client.output();
  EXPECT_TRUE(client.WaitFor("Window opened: UI/UIMessageBox", 10)) << client.output();
  // A resize is the screen's new size.
  RunToEnd(xdotool, {"windowsize", id, "1024", "600"}, display);
  EXPECT_TRUE(client.WaitFor("Screen resized to 1024 x 600", 10)) << client.output();
  EXPECT_EQ(client.Wait(120), 0) << client.output();
  EXPECT_NE(client.output().find("Screenshot of frame 420 written"), std::string::npos)
      << client.output();
  std::ifstream png(shot, std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  server.Stop(SIGTERM);
  fs::remove_all(dir);
}

}  // namespace

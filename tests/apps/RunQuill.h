#pragma once
// Runs the built quill program as a user would: no shell, each argument one argument,
// output and errors together.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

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

}  // namespace

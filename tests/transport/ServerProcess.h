#pragma once
// A local server for one test: a child process that listens on 127.0.0.1 on a port of its
// choosing and names it on its first output line ("port N"). It is stopped (stdin closed,
// then SIGTERM) and reaped when the object goes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace quill::test {

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> argv) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> args;
      for (auto& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    output_ = fdopen(out[0], "r");
    char line[256];
    while (fgets(line, sizeof line, output_) != nullptr) {
      if (std::sscanf(line, "port %d", &port_) == 1) return;
    }
    Stop();
    throw std::runtime_error("the server " + argv[0] + " did not name its port");
  }
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int port() const { return port_; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    // A closed stdin asks the server to stop on its own (and to stop what it started);
    // SIGTERM only for one that does not.
    close(stdin_);
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        break;
      }
      usleep(10000);
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) fclose(output_);
    output_ = nullptr;
    pid_ = 0;
  }

  pid_t pid_ = 0;
  int stdin_ = -1;
  FILE* output_ = nullptr;
  int port_ = 0;
};

}  // namespace quill::test

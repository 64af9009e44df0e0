#pragma once
// Runs a program to its end, as the whole-process benches time it: standard output goes to
// /dev/null, and so does standard error when `quietErrors` is set and QUILL_BENCH_VERBOSE
// is not. Returns the wait status.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quill::bench {

inline int RunProcess(const std::vector<std::string>& args, bool quietErrors) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int devnull = ::open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    if (quietErrors && !std::getenv("QUILL_BENCH_VERBOSE")) dup2(devnull, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace quill::bench

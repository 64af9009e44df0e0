#pragma once
// Opens web links for the desktop activity with the desktop's own opener ("xdg-open" by
// default). A link is opened only when it is an http or https URL with a host and no
// spaces or control characters, and it reaches the opener as one argument of a spawned
// program (posix_spawnp), never through a shell: nothing in the link can change what
// runs. Children are reaped without blocking.

#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace quill::platform {

class LinkOpener {
 public:
  explicit LinkOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  ~LinkOpener();
  LinkOpener(const LinkOpener&) = delete;
  LinkOpener& operator=(const LinkOpener&) = delete;

  // "" when the link may be opened, otherwise why it may not.
  static std::string RefusalReason(std::string_view url);

  // Logs and returns false for a refused link or a program that cannot be started.
  bool Open(std::string_view url);

  // Collects children that have ended; returns how many are still running.
  std::size_t Reap();
  // Waits for every child (tests).
  void WaitAll();

 private:
  std::string program_;
  std::vector<pid_t> children_;
};

}  // namespace quill::platform

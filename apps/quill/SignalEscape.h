#pragma once
// The way out when scripts do not stop on SIGTERM or SIGINT. The signal handler
// interrupts running Lua with a hook; LuaJIT's compiled code runs no hooks, so if the
// client has not left its frame loop within a grace period after the signal, a log line
// is written and the process exits with status 128 + the signal number.

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quill::app {

class SignalEscape {
 public:
  explicit SignalEscape(std::chrono::milliseconds grace = std::chrono::seconds(2));
  ~SignalEscape();
  SignalEscape(const SignalEscape&) = delete;
  SignalEscape& operator=(const SignalEscape&) = delete;

  // Async-signal-safe: starts the grace period (the first signal counts).
  void Signalled(int signal);
  // The frame loop has returned: no escape needed any more.
  void LoopEnded();

 private:
  void Watch();
  std::string GraceText() const;

  std::chrono::milliseconds grace_;
  sem_t wake_;
  std::atomic<int> signal_{0};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  bool loopEnded_ = false;
  std::thread watcher_;
};

}  // namespace quill::app

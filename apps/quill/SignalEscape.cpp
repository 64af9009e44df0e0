/*
 * Ends the process when the frame loop outlasts a signal by the grace period. Signalled and the
 * destructor wake the watcher thread through the same semaphore, and stopping_ tells it which one
 * did. LoopEnded sets loopEnded_ under the mutex, which releases the grace wait without an exit.
 */
#include "SignalEscape.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "engine/runtime/Log.h"

namespace quill::app {

SignalEscape::SignalEscape(std::chrono::milliseconds grace) : grace_(grace) {
  sem_init(&wake_, 0, 0);
  watcher_ = std::thread([this] { Watch(); });
}

SignalEscape::~SignalEscape() {
  // Must precede the join: a watcher still in its grace wait would otherwise end the process.
  LoopEnded();
  stopping_ = true;
  sem_post(&wake_);
  watcher_.join();
  sem_destroy(&wake_);
}

void SignalEscape::Signalled(int signal) {
  int none = 0;
  if (signal_.compare_exchange_strong(none, signal)) sem_post(&wake_);
}

void SignalEscape::LoopEnded() {
  std::lock_guard lock(mutex_);
  loopEnded_ = true;
  ended_.notify_all();
}

std::string SignalEscape::GraceText() const {
  const auto ms = grace_.count();
  // 2000 gives "2 s", 1500 gives "1500 ms".
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

void SignalEscape::Watch() {
  while (sem_wait(&wake_) != 0 && errno == EINTR) {
  }
  if (stopping_) return;
  std::unique_lock lock(mutex_);
  if (ended_.wait_for(lock, grace_, [this] { return loopEnded_; })) return;
  const int signal = signal_;
  const std::string line = engine::FormatLogLine(
      engine::LogLevel::Error, "Quill host: the scripts did not stop within " + GraceText() +
                                   " of " + (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                   " (compiled Lua runs no hooks); exiting with status " +
                                   std::to_string(128 + signal));
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text.data(), text.size());
  // Skips destructors and atexit handlers; SIGINT (2) gives 130.
  _exit(128 + signal);
}

}  // namespace quill::app

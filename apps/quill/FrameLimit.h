#pragma once
// The runner's limit on one frame (setting lua.frameLimitSeconds; 10 s by default in a
// run bounded by --frames or --stop-on-script-error, off otherwise), so that a runaway
// script never hangs a CI job. A thread watches the frames: past the limit it interrupts
// the running script (interpreted Lua raises once, naming the entry and its line) and asks
// the client to quit; when the frame still has not ended a second later (compiled Lua and
// long C calls run no hooks), it logs the script entry the host was in and exits with
// status 1.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "engine/frame/FrameLoop.h"

namespace quill::engine {
class World;
}

namespace quill::app {

class FrameLimit {
 public:
  // `seconds` > 0.
  FrameLimit(engine::World& world, double seconds,
             std::chrono::milliseconds grace = std::chrono::seconds(1));
  ~FrameLimit();
  FrameLimit(const FrameLimit&) = delete;
  FrameLimit& operator=(const FrameLimit&) = delete;

  // Whether a frame ran past the limit (the run then fails).
  bool Hit() const { return hit_; }

 private:
  using Clock = std::chrono::steady_clock;
  void Watch();
  std::string LimitText() const;

  engine::World& world_;
  const double seconds_;
  const std::chrono::milliseconds grace_;
  std::atomic<std::int64_t> frame_{0};
  std::atomic<bool> inFrame_{false};
  std::atomic<Clock::rep> frameStart_{0};
  std::atomic<bool> hit_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  engine::FrameLoop::HookId startHook_ = 0, endHook_ = 0;
  std::thread watcher_;
};

}  // namespace quill::app

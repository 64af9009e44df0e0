#include "engine/frame/RealClock.h"

#include <thread>

namespace quill::engine {

RealClock::RealClock() : start_(SteadyClock::now()), lastFrame_(start_), nextFrameDue_(start_) {}

double RealClock::BeginFrame(int targetFrameRate) {
  if (targetFrameRate > 0) {
    std::this_thread::sleep_until(nextFrameDue_);
    auto period = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(1.0 / targetFrameRate));
    // Due times advance by whole periods so the rate holds on average; after a stall we
    // start again from now instead of rushing frames to catch up.
    SteadyClock::time_point now = SteadyClock::now();
    nextFrameDue_ += period;
    if (nextFrameDue_ < now) nextFrameDue_ = now + period;
  }
  SteadyClock::time_point now = SteadyClock::now();
  double delta = std::chrono::duration<double>(now - lastFrame_).count();
  lastFrame_ = now;
  return delta;
}

double RealClock::Now() const {
  return std::chrono::duration<double>(SteadyClock::now() - start_).count();
}

}  // namespace quill::engine

/*
 * Sleeps until each frame is due, yet reports the fixed period as its length.
 */
#include "engine/frame/PacedClock.h"

#include <thread>

namespace quill::engine {

PacedClock::PacedClock(double frameSeconds)
    : frameSeconds_(frameSeconds), nextDue_(SteadyClock::now()) {}

double PacedClock::BeginFrame(int) {
  std::this_thread::sleep_until(nextDue_);
  const auto period = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(frameSeconds_));
  const SteadyClock::time_point now = SteadyClock::now();
  // Stepping from the due time rather than from now keeps small sleep overshoots from adding up.
  nextDue_ += period;
  if (nextDue_ < now) nextDue_ = now;  // late: the next frame may begin at once
  ++frames_;
  return frameSeconds_;
}

}  // namespace quill::engine

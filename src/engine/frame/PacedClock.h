#pragma once
// Exact frame times, as a ManualClock gives, but never faster than real time: frame n
// begins no earlier than n frame periods after the start. A headless run against a real
// server is then repeatable (its scripts see the same times every run) while the server
// sees a client of the real pace. A frame that runs late is not made up for.

#include <chrono>
#include <cstdint>

#include "engine/frame/Clock.h"

namespace quill::engine {

class PacedClock final : public Clock {
 public:
  explicit PacedClock(double frameSeconds);
  double BeginFrame(int targetFrameRate) override;
  // Frames begun times the frame period: exact, whatever the wall clock says.
  double Now() const override { return static_cast<double>(frames_) * frameSeconds_; }

 private:
  using SteadyClock = std::chrono::steady_clock;
  double frameSeconds_;
  std::int64_t frames_ = 0;
  SteadyClock::time_point nextDue_;
};

}  // namespace quill::engine

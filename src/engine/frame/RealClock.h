#pragma once

#include <chrono>

#include "engine/frame/Clock.h"

namespace quill::engine {

// Real (steady) time; with a target frame rate it sleeps so frames begin no faster than
// that rate, the way a phone's engine holds 30 frames per second.
class RealClock final : public Clock {
 public:
  RealClock();
  double BeginFrame(int targetFrameRate) override;
  double Now() const override;

 private:
  using SteadyClock = std::chrono::steady_clock;
  SteadyClock::time_point start_;
  SteadyClock::time_point lastFrame_;
  SteadyClock::time_point nextFrameDue_;
};

}  // namespace quill::engine

#pragma once

#include "engine/frame/Clock.h"

namespace quill::engine {

// Every frame lasts exactly frameSeconds, whatever the wall clock says; nothing sleeps.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double frameSeconds = 1.0 / 60.0) : frameSeconds_(frameSeconds) {}

  double BeginFrame(int targetFrameRate) override;
  double Now() const override { return now_; }

  void SetFrameSeconds(double seconds) { frameSeconds_ = seconds; }
  double frameSeconds() const { return frameSeconds_; }
  // Moves real time on between frames (a test of real-time waits while the game is paused).
  void AdvanceRealtime(double seconds) {
    now_ += seconds;
    pendingExtra_ += seconds;
  }

 private:
  double frameSeconds_;
  double now_ = 0;
  double pendingExtra_ = 0;
};

}  // namespace quill::engine

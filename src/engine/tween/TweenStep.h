#pragma once
// The step of a tween, inline for the manager's loop that runs it for every tween every
// frame (and for Advance).

#include <algorithm>
#include <cmath>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenValueOps.h"

namespace quill::engine::tween {

[[gnu::always_inline]] inline bool Tween::Step(float dt, Object* target) {
  const float time = elapsed_ + dt;
  // Most steps are of a started, running tween of a usual value, one loop, no callbacks,
  // before its end: what the general step does for them, done without its detours.
  constexpr std::uint8_t kAsked = kStarted | kPaused | kKilled | kCompleted | kPlainValue;
  if ((flags_ & kAsked) == (kStarted | kPlainValue) && target) {
    const float t = time - delay_;
    if (t >= 0 && t < duration_) {
      elapsed_ = time;
      WriteTweenValue(value_, *target, from_, to_, EvaluateInline(ease_, t * perSecond_));
      return true;
    }
  }
  if (!active()) return false;
  if (isPaused()) return true;
  GotoOn(time, target);
  return active();
}

}  // namespace quill::engine::tween

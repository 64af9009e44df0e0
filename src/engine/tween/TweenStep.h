#pragma once
// The step of a tween, inline for the manager's loop that runs it for every tween every
// frame (and for Advance).

#include <algorithm>
#include <cmath>

#include "engine/tween/Tween.h"
#include "engine/tween/TweenValueOps.h"

namespace quill::engine {

[[gnu::always_inline]] inline void Tween::Step(float dt, Object* target) {
  if (!active() || paused_) return;
  const float time = elapsed_ + (std::isfinite(dt) ? std::max(0.0f, dt) : 0.0f);
  // Most steps are of a started tween of a usual value, one loop, no callbacks, before
  // its end: what the general step does for them, done without its detours.
  if (plainValue_ && started_ && target) {
    const float t = time - delay_;
    if (t >= 0 && t < duration_) {
      elapsed_ = time;
      WriteTweenValue(value_, *target, from_, to_, EvaluateInline(ease_, t / duration_));
      return;
    }
  }
  GotoOn(time, target);
}

}  // namespace quill::engine

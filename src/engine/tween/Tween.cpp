#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

namespace quill::engine {

namespace {
// Callbacks run from a copy: one may replace or clear the slot it was called from.
void Run(Tween::Callback callback) {
  if (callback) callback();
}
}  // namespace

Tween::Tween(float duration, Callback begin, std::function<void(float)> apply)
    : duration_(std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f),
      begin_(std::move(begin)),
      apply_(std::move(apply)) {}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  delay_ = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  loops_ = loops < 0 ? -1 : std::max(1, loops);
  loopType_ = type;
  return *this;
}
Tween& Tween::SetUpdate(bool unscaled) {
  unscaled_ = unscaled;
  return *this;
}
Tween& Tween::SetId(std::string id) {
  id_ = std::move(id);
  return *this;
}
Tween& Tween::SetTarget(ObjectId target) {
  target_ = target;
  return *this;
}
Tween& Tween::OnComplete(Callback callback) {
  onComplete_ = std::move(callback);
  return *this;
}
Tween& Tween::OnUpdate(Callback callback) {
  onUpdate_ = std::move(callback);
  return *this;
}
Tween& Tween::OnStart(Callback callback) {
  onStart_ = std::move(callback);
  return *this;
}
Tween& Tween::OnKill(Callback callback) {
  onKill_ = std::move(callback);
  return *this;
}

float Tween::fullDuration() const {
  return loops_ < 0 ? -1.0f : delay_ + duration_ * static_cast<float>(loops_);
}

void Tween::EnsureStarted() {
  if (started_) return;
  started_ = true;
  if (begin_) begin_();
  if (onStart_) Run(onStart_);
}

float Tween::ProgressAt(float loopTime, int loopIndex) const {
  float p = duration_ > 0 ? loopTime / duration_ : 1.0f;
  if (loopType_ == LoopType::Yoyo && loopIndex % 2 == 1) p = 1 - p;
  return Evaluate(ease_, p);
}

void Tween::Advance(float dt) {
  if (!active() || paused_) return;
  Goto(elapsed_ + (std::isfinite(dt) ? std::max(0.0f, dt) : 0.0f));
}

void Tween::Goto(float time) {
  if (!active()) return;
  elapsed_ = std::max(0.0f, time);
  if (elapsed_ < delay_) return;
  EnsureStarted();
  if (!active()) return;
  float t = elapsed_ - delay_;
  bool ended = loops_ >= 0 && (duration_ <= 0 || t >= duration_ * static_cast<float>(loops_));
  if (ended) {
    Complete();
    return;
  }
  int loopIndex = 0;
  float loopTime = t;
  if (loops_ != 1 && t >= duration_) {
    loopIndex = static_cast<int>(std::floor(t / duration_));
    loopTime = t - static_cast<float>(loopIndex) * duration_;
  }
  if (apply_) apply_(ProgressAt(loopTime, loopIndex));
  if (onUpdate_ && active()) Run(onUpdate_);
}

void Tween::Complete() {
  if (!active()) return;
  auto keep = weak_from_this().lock();
  EnsureStarted();
  if (!active()) return;
  bool backAtStart = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
  if (apply_) apply_(backAtStart ? 0.0f : 1.0f);
  if (onUpdate_ && active()) Run(onUpdate_);
  if (active()) Finish();
}

void Tween::Finish() {
  completed_ = true;
  if (onComplete_) Run(onComplete_);
  if (onKill_) Run(onKill_);
}

void Tween::Kill(bool complete) {
  if (!active()) return;
  if (complete) {
    Complete();
    return;
  }
  killed_ = true;
  if (onKill_) Run(onKill_);
}

}  // namespace quill::engine

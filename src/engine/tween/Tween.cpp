/*
 * Carries one value, or a function of progress, from start to end over time. GotoOn sets the
 * elapsed time, waits out the delay, starts the tween once through EnsureStarted, works out the
 * loop and its eased progress, and has Apply write it. Complete jumps to the final value and ends
 * in Finish, while Kill can stop without either. Callbacks can end the tween at many points, so
 * active() is asked again after them.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/TweenStep.h"

namespace quill::engine::tween {

namespace {
// Callbacks run from a copy: one may replace or clear the slot it was called from.
void Run(Tween::Callback callback) {
  if (callback) callback();
}
}  // namespace

Tween::Tween(float duration, Callback begin, std::function<void(float)> apply)
    : duration_(std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f),
      perSecond_(duration_ > 0 ? 1.0f / duration_ : 0.0f),
      value_(TweenValue::None) {
  if (begin || apply) {
    Extra().begin = std::move(begin);
    Extra().apply = std::move(apply);
  }
}

Tween::Tween(float duration, TweenValue value, ObjectId object, const TweenChannels& end)
    : duration_(std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f),
      perSecond_(duration_ > 0 ? 1.0f / duration_ : 0.0f),
      value_(value),
      target_(object),
      valueObject_(object),
      to_(end) {
  UpdatePlainValue();
}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  delay_ = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  // Any negative count means endless and is stored as -1; 0 is raised to 1.
  loops_ = loops < 0 ? -1 : std::max(1, loops);
  loopType_ = type;
  UpdatePlainValue();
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
  UpdatePlainValue();
  return *this;
}
Tween& Tween::OnComplete(Callback callback) {
  Extra().onComplete = std::move(callback);
  return *this;
}
Tween& Tween::OnUpdate(Callback callback) {
  Extra().onUpdate = std::move(callback);
  return *this;
}
Tween& Tween::OnStart(Callback callback) {
  Extra().onStart = std::move(callback);
  return *this;
}
Tween& Tween::OnKill(Callback callback) {
  Extra().onKill = std::move(callback);
  return *this;
}

Tween::Extras& Tween::Extra() {
  if (!extras_) extras_ = std::make_unique<Extras>();
  // Each callback setter comes through here, so a tween given a callback loses the plain flag even
  // if the callback is empty.
  flags_ &= static_cast<std::uint8_t>(~kPlainValue);
  return *extras_;
}

float Tween::fullDuration() const {
  // With a delay of 0.5, a duration of 2 and 3 loops this is 6.5; -1 stands for endless.
  return loops_ < 0 ? -1.0f : delay_ + duration_ * static_cast<float>(loops_);
}

void Tween::EnsureStarted(Object* target) {
  if (flags_ & kStarted) return;
  // Set before the callbacks run, so that one which moves this tween does not start it again.
  flags_ |= kStarted;
  if (value_ != TweenValue::None) {
    // The start value is read now, not at construction, so changes made to the object during the
    // delay count.
    if (Object* o = ValueObject(target)) from_ = ReadTweenValue(value_, *o);
  }
  if (!extras_) return;
  if (extras_->begin) extras_->begin();
  if (extras_->onStart) Run(extras_->onStart);
}

float Tween::ProgressAt(float loopTime, int loopIndex) const {
  float p = duration_ > 0 ? loopTime * perSecond_ : 1.0f;
  // Odd loops run backwards, and the turn comes before the easing: a quarter of the way through
  // loop 1 gives the value of three quarters through loop 0.
  if (loopType_ == LoopType::Yoyo && loopIndex % 2 == 1) p = 1 - p;
  return Evaluate(ease_, p);
}

void Tween::Apply(float eased, Object* target) {
  if (value_ != TweenValue::None) {
    if (Object* o = ValueObject(target)) WriteTweenValue(value_, *o, from_, to_, eased);
  }
  if (extras_ && extras_->apply) extras_->apply(eased);
}

void Tween::Advance(float dt) {
  Step(std::isfinite(dt) ? std::max(0.0f, dt) : 0.0f, nullptr);
}

void Tween::GotoOn(float time, Object* target) {
  if (!active()) return;
  elapsed_ = std::max(0.0f, time);
  if (elapsed_ < delay_) return;
  if (!(flags_ & kStarted)) {
    EnsureStarted(target);
    if (!active()) return;
    target = nullptr;  // a start callback may have destroyed it
  }
  float t = elapsed_ - delay_;
  bool ended = loops_ >= 0 && (duration_ <= 0 || t >= duration_ * static_cast<float>(loops_));
  if (ended) {
    Complete();
    return;
  }
  int loopIndex = 0;
  float loopTime = t;
  if (loops_ != 1 && t >= duration_) {
    // With a duration of 2 and t = 5 this is loop 2, at 1 second into it.
    loopIndex = static_cast<int>(std::floor(t / duration_));
    loopTime = t - static_cast<float>(loopIndex) * duration_;
  }
  Apply(ProgressAt(loopTime, loopIndex), target);
  if (extras_ && extras_->onUpdate && active()) Run(extras_->onUpdate);
}

void Tween::Complete() {
  if (!active()) return;
  // Holds the tween while callbacks run, as one may drop its last other owner.
  auto keep = weak_from_this().lock();
  EnsureStarted(nullptr);
  if (!active()) return;
  // An even number of yoyo loops ends where it began: two loops go there and back, so the final
  // value is the start.
  bool backAtStart = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
  Apply(backAtStart ? 0.0f : 1.0f, nullptr);
  if (extras_ && extras_->onUpdate && active()) Run(extras_->onUpdate);
  if (active()) Finish();
}

void Tween::Finish() {
  // Marked before the callbacks, so that they find the tween already completed. onKill follows
  // onComplete here too, not only after Kill.
  flags_ |= kCompleted;
  if (!extras_) return;
  if (extras_->onComplete) Run(extras_->onComplete);
  if (extras_->onKill) Run(extras_->onKill);
}

void Tween::Kill(bool complete) {
  if (!active()) return;
  if (complete) {
    Complete();
    return;
  }
  // The value stays where the last step left it, and onComplete is not called.
  flags_ |= kKilled;
  if (extras_ && extras_->onKill) Run(extras_->onKill);
}

}  // namespace quill::engine::tween

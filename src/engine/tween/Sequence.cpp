/*
 * Runs tweens and callbacks along one timeline. The tween overloads all end in one Insert, which
 * stores the part with its start time and updates lastStart_ and length_. GotoOn takes off the
 * delay and has Place bring the parts to that moment; placed_ remembers it, so that a callback
 * runs when time passes it.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/TweenManager.h"

namespace quill::engine::tween {

namespace {
float PartLength(const Tween& tween) {
  // An endless tween reports -1 and counts as no length, so the next part appended starts together
  // with it.
  return std::max(0.0f, tween.fullDuration());
}
}  // namespace

// The sequence's own "value" is its timeline position; its ease stays linear so that its
// parts keep their own timing.
Sequence::Sequence() : Tween(0, nullptr, nullptr) {
  SetEase(Ease::Linear);
}

namespace {
std::shared_ptr<Tween> Adopt(Tween& tween) {
  std::shared_ptr<Tween> owned = TweenManager::Instance().Release(tween);
  return owned ? owned : tween.shared_from_this();
}
}  // namespace

Sequence& Sequence::Append(Tween& tween) {
  return Append(Adopt(tween));
}
Sequence& Sequence::Join(Tween& tween) {
  return Join(Adopt(tween));
}
Sequence& Sequence::Insert(float at, Tween& tween) {
  return Insert(at, Adopt(tween));
}

Sequence& Sequence::Insert(float at, std::shared_ptr<Tween> tween) {
  if (!tween) return *this;
  at = std::isfinite(at) ? std::max(0.0f, at) : 0.0f;
  lastStart_ = at;
  // Appending 2 s and then 1 s gives starts 0 and 2 and length 3; joining 4 s then starts at 2 and
  // makes the length 6.
  length_ = std::max(length_, at + PartLength(*tween));
  parts_.push_back({at, std::move(tween), nullptr});
  return *this;
}

Sequence& Sequence::Append(std::shared_ptr<Tween> tween) {
  return Insert(length_, std::move(tween));
}

Sequence& Sequence::Join(std::shared_ptr<Tween> tween) {
  return Insert(lastStart_, std::move(tween));
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (std::isfinite(seconds) && seconds > 0) length_ += seconds;
  return *this;
}

Sequence& Sequence::AppendCallback(Callback callback) {
  return InsertCallback(length_, std::move(callback));
}

Sequence& Sequence::InsertCallback(float at, Callback callback) {
  parts_.push_back({std::isfinite(at) ? std::max(0.0f, at) : 0.0f, nullptr, std::move(callback)});
  return *this;
}

void Sequence::Place(float localTime) {
  auto keep = weak_from_this().lock();
  for (std::size_t i = 0; i < parts_.size() && active(); ++i) {
    // A copy, because a callback may add parts and so move the vector's storage.
    Part part = parts_[i];
    if (part.tween) {
      // A callback runs once, in the step that crosses its time: one at 1.0 runs on the way from
      // 0.9 to 1.1. placed_ starts at -1 so that one at 0 runs too.
      if (localTime >= part.at) part.tween->Goto(localTime - part.at);
    } else if (part.callback && part.at > placed_ && part.at <= localTime) {
      part.callback();
    }
  }
  placed_ = localTime;
}

void Sequence::GotoOn(float time, Object* target) {
  (void)target;
  if (!active()) return;
  SetElapsed(std::max(0.0f, time));
  float local = std::max(0.0f, time - delay());
  if (time < delay()) return;
  Place(std::min(local, length_));
  // A callback in Place may have ended the sequence; Finish must not follow then.
  if (!active()) return;
  if (local >= length_) {
    Finish();
  }
}

}  // namespace quill::engine::tween

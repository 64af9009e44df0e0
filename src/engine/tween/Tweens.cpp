/*
 * Builds tweens and hands them to the TweenManager, whose list then owns them. Object tweens go
 * through Value as a kind, an object id and end channels, while Float and Int pass two callbacks
 * that share a start value. The manager drops a tween once it has ended, so a returned reference
 * is for chaining settings, not for keeping.
 */
#include "engine/tween/Tweens.h"

#include <cmath>

#include "engine/scene/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::tween {

namespace {

// A tween of one of the usual values: it reaches its object through the object's id, so
// a destroyed target is never touched.
Tween& Value(Object& target, TweenValue kind, const TweenChannels& end, float duration) {
  return TweenManager::Instance().Add(std::make_shared<Tween>(duration, kind, target.Id(), end));
}

TweenChannels Channels(Vector3 v) {
  return {v.x, v.y, v.z, 0};
}

}  // namespace

Tween& Move(Transform& t, Vector3 end, float duration) {
  return Value(t, TweenValue::Position, Channels(end), duration);
}

Tween& LocalMove(Transform& t, Vector3 end, float duration) {
  return Value(t, TweenValue::LocalPosition, Channels(end), duration);
}

Tween& LocalMoveX(Transform& t, float end, float duration) {
  // The end goes in the channel that the write of this kind mixes, and the zeros are never
  // applied.
  return Value(t, TweenValue::LocalX, {end, 0, 0, 0}, duration);
}

Tween& LocalMoveY(Transform& t, float end, float duration) {
  return Value(t, TweenValue::LocalY, {0, end, 0, 0}, duration);
}

Tween& Scale(Transform& t, Vector3 end, float duration) {
  return Value(t, TweenValue::Scale, Channels(end), duration);
}

Tween& LocalRotate(Transform& t, Vector3 end, float duration) {
  return Value(t, TweenValue::LocalEuler, Channels(end), duration);
}

Tween& AnchorPos(ui::RectTransform& r, Vector2 end, float duration) {
  return Value(r, TweenValue::AnchoredPosition, {end.x, end.y, 0, 0}, duration);
}

Tween& Color(ui::Graphic& g, engine::Color end, float duration) {
  return Value(g, TweenValue::Color, {end.r, end.g, end.b, end.a}, duration);
}

Tween& Fade(ui::Graphic& g, float endAlpha, float duration) {
  // Only channel 3 is mixed for Alpha, so the zeros do not turn the graphic black.
  return Value(g, TweenValue::Alpha, {0, 0, 0, endAlpha}, duration);
}

Tween& Float(std::function<float()> get, std::function<void(float)> set, float end,
             float duration) {
  // The start value is shared by both callbacks: the first fills it when the tween begins, after
  // any delay, and the second reads it at every step. No target is set here, so whatever the
  // callbacks refer to must outlive the tween unless the caller adds SetTarget.
  auto start = std::make_shared<float>();
  auto tween = std::make_shared<Tween>(
      duration, [get, start] { *start = get ? get() : 0.0f; },
      [set, start, end](float e) {
        if (set) set(*start + (end - *start) * e);
      });
  return TweenManager::Instance().Add(tween);
}

Tween& Int(std::function<int()> get, std::function<void(int)> set, int end, float duration) {
  auto start = std::make_shared<int>();
  auto tween = std::make_shared<Tween>(
      duration, [get, start] { *start = get ? get() : 0; },
      [set, start, end](float e) {
        // Worked out in double, because end minus start could overflow an int and a float cannot
        // hold every large int. From 0 to 5 at 0.5 this is 2.5, which lround takes to 3.
        double value = *start + (static_cast<double>(end) - *start) * e;
        // From progress 1 on, `end` itself is passed, so an ease that overshoots upwards is held
        // there.
        if (set) set(e >= 1.0f ? end : static_cast<int>(std::lround(value)));
      });
  return TweenManager::Instance().Add(tween);
}

Tween& DelayedCall(float delay, std::function<void()> call, bool ignoreTimeScale) {
  // With no duration and no value to set, only the delay and the completion callback are left.
  auto tween = std::make_shared<Tween>(0, nullptr, nullptr);
  tween->SetDelay(delay).SetUpdate(ignoreTimeScale).SetEase(Ease::Linear);
  tween->OnComplete(std::move(call));
  return TweenManager::Instance().Add(tween);
}

Sequence& NewSequence() {
  auto sequence = std::make_shared<Sequence>();
  TweenManager::Instance().Add(sequence);
  // Add returns a plain Tween&, so the local pointer is what gives back the Sequence type.
  return *sequence;
}

}  // namespace quill::engine::tween

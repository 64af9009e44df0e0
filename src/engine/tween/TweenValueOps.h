/*
 * Turns a value kind into calls on the animated object: ReadTweenValue copies the object's present
 * value into four float channels, and WriteTweenValue sets the blend of two such arrays at an
 * eased progress. Both must agree on which channel holds what, and so must the code that fills the
 * end channels. The casts are unchecked, so a kind paired with an object of another class is
 * undefined behaviour.
 */
#pragma once
// The reading and writing of the usual tween values, inline for the tween's step (the
// only place that includes this).

#include "engine/tween/TweenValue.h"

#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::tween {

namespace tween_values {

// The progress is not clamped, so an ease that overshoots carries the value past its end: from 10
// to 20 at 1.1 gives 21.
inline float Mix(float a, float b, float t) {
  return a + (b - a) * t;
}

inline Vector3 Mix3(const TweenChannels& a, const TweenChannels& b, float t) {
  return {Mix(a[0], b[0], t), Mix(a[1], b[1], t), Mix(a[2], b[2], t)};
}

inline TweenChannels Of(Vector3 v) {
  return {v.x, v.y, v.z, 0};
}

}  // namespace tween_values

inline TweenChannels ReadTweenValue(TweenValue kind, Object& object) {
  using tween_values::Of;
  switch (kind) {
    case TweenValue::None:
      break;
    case TweenValue::Position:
      return Of(static_cast<Transform&>(object).position());
    case TweenValue::LocalPosition:
    // The single-axis kinds read the whole position too, which puts x in channel 0 and y in
    // channel 1, where their writes look for them.
    case TweenValue::LocalX:
    case TweenValue::LocalY:
      return Of(static_cast<Transform&>(object).localPosition());
    case TweenValue::Scale:
      return Of(static_cast<Transform&>(object).localScale());
    case TweenValue::LocalEuler:
      return Of(static_cast<Transform&>(object).localEulerAngles());
    case TweenValue::AnchoredPosition: {
      Vector2 p = static_cast<ui::RectTransform&>(object).anchoredPosition();
      return {p.x, p.y, 0, 0};
    }
    case TweenValue::Color:
    // Alpha reads the whole colour, so that its start value lands in channel 3.
    case TweenValue::Alpha: {
      engine::Color c = static_cast<ui::Graphic&>(object).color();
      return {c.r, c.g, c.b, c.a};
    }
  }
  return {};
}

[[gnu::always_inline]] inline void WriteTweenValue(TweenValue kind, Object& object,
                                                   const TweenChannels& from,
                                                   const TweenChannels& to, float eased) {
  using tween_values::Mix;
  using tween_values::Mix3;
  switch (kind) {
    case TweenValue::None:
      return;
    case TweenValue::Position:
      static_cast<Transform&>(object).SetPosition(Mix3(from, to, eased));
      return;
    case TweenValue::LocalPosition:
      static_cast<Transform&>(object).SetLocalPosition(Mix3(from, to, eased));
      return;
    case TweenValue::LocalX: {
      auto& t = static_cast<Transform&>(object);
      // The other two axes are read afresh at each write, so a LocalX and a LocalY tween can run
      // on one Transform together without undoing each other.
      Vector3 p = t.localPosition();
      t.SetLocalPosition({Mix(from[0], to[0], eased), p.y, p.z});
      return;
    }
    case TweenValue::LocalY: {
      auto& t = static_cast<Transform&>(object);
      Vector3 p = t.localPosition();
      t.SetLocalPosition({p.x, Mix(from[1], to[1], eased), p.z});
      return;
    }
    case TweenValue::Scale:
      static_cast<Transform&>(object).SetLocalScale(Mix3(from, to, eased));
      return;
    case TweenValue::LocalEuler:
      // Each angle is mixed as a plain number, not along the shortest arc: from 350 to 10 the
      // halfway value is 180, not 0.
      static_cast<Transform&>(object).SetLocalEulerAngles(Mix3(from, to, eased));
      return;
    case TweenValue::AnchoredPosition:
      static_cast<ui::RectTransform&>(object).SetAnchoredPosition(
          {Mix(from[0], to[0], eased), Mix(from[1], to[1], eased)});
      return;
    case TweenValue::Color:
      static_cast<ui::Graphic&>(object).SetColor(
          {Mix(from[0], to[0], eased), Mix(from[1], to[1], eased), Mix(from[2], to[2], eased),
           Mix(from[3], to[3], eased)});
      return;
    case TweenValue::Alpha: {
      auto& g = static_cast<ui::Graphic&>(object);
      // Red, green and blue come from the present colour, so changes made to them during a fade
      // are kept.
      engine::Color c = g.color();
      c.a = Mix(from[3], to[3], eased);
      g.SetColor(c);
      return;
    }
  }
}

}  // namespace quill::engine::tween

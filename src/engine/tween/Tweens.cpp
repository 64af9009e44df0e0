#include "engine/tween/Tweens.h"

#include <cmath>

#include "engine/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::tweens {

namespace {

template <class V>
V Mix(const V& a, const V& b, float t) {
  return a + (b - a) * t;
}

// A tween of a value read by `get` and written by `set`, reaching the object through its
// handle so that a destroyed target is never touched.
template <class V, class Obj>
Tween& Make(Obj& target, V end, float duration, V (*get)(Obj&), void (*set)(Obj&, V)) {
  Handle<Obj> handle(&target);
  auto start = std::make_shared<V>();
  auto tween = std::make_shared<Tween>(
      duration,
      [handle, start, get] {
        if (Obj* o = handle.Get()) *start = get(*o);
      },
      [handle, start, end, set](float e) {
        if (Obj* o = handle.Get()) set(*o, Mix(*start, end, e));
      });
  tween->SetTarget(target.Id());
  return TweenManager::Instance().Add(tween);
}

}  // namespace

Tween& Move(Transform& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(
      t, end, duration, [](Transform& o) { return o.position(); },
      [](Transform& o, Vector3 v) { o.SetPosition(v); });
}

Tween& LocalMove(Transform& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(
      t, end, duration, [](Transform& o) { return o.localPosition(); },
      [](Transform& o, Vector3 v) { o.SetLocalPosition(v); });
}

Tween& LocalMoveX(Transform& t, float end, float duration) {
  return Make<float, Transform>(
      t, end, duration, [](Transform& o) { return o.localPosition().x; },
      [](Transform& o, float x) {
        Vector3 p = o.localPosition();
        o.SetLocalPosition({x, p.y, p.z});
      });
}

Tween& LocalMoveY(Transform& t, float end, float duration) {
  return Make<float, Transform>(
      t, end, duration, [](Transform& o) { return o.localPosition().y; },
      [](Transform& o, float y) {
        Vector3 p = o.localPosition();
        o.SetLocalPosition({p.x, y, p.z});
      });
}

Tween& Scale(Transform& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(
      t, end, duration, [](Transform& o) { return o.localScale(); },
      [](Transform& o, Vector3 v) { o.SetLocalScale(v); });
}

Tween& LocalRotate(Transform& t, Vector3 end, float duration) {
  return Make<Vector3, Transform>(
      t, end, duration, [](Transform& o) { return o.localEulerAngles(); },
      [](Transform& o, Vector3 v) { o.SetLocalEulerAngles(v); });
}

Tween& AnchorPos(RectTransform& r, Vector2 end, float duration) {
  return Make<Vector2, RectTransform>(
      r, end, duration, [](RectTransform& o) { return o.anchoredPosition(); },
      [](RectTransform& o, Vector2 v) { o.SetAnchoredPosition(v); });
}

Tween& Color(Graphic& g, engine::Color end, float duration) {
  struct Rgba {
    static engine::Color Get(Graphic& o) { return o.color(); }
    static void Set(Graphic& o, engine::Color c) { o.SetColor(c); }
  };
  Handle<Graphic> handle(&g);
  auto start = std::make_shared<engine::Color>();
  auto tween = std::make_shared<Tween>(
      duration,
      [handle, start] {
        if (Graphic* o = handle.Get()) *start = Rgba::Get(*o);
      },
      [handle, start, end](float e) {
        if (Graphic* o = handle.Get())
          Rgba::Set(*o, {start->r + (end.r - start->r) * e, start->g + (end.g - start->g) * e,
                         start->b + (end.b - start->b) * e, start->a + (end.a - start->a) * e});
      });
  tween->SetTarget(g.Id());
  return TweenManager::Instance().Add(tween);
}

Tween& Fade(Graphic& g, float endAlpha, float duration) {
  return Make<float, Graphic>(
      g, endAlpha, duration, [](Graphic& o) { return o.color().a; },
      [](Graphic& o, float a) {
        engine::Color c = o.color();
        c.a = a;
        o.SetColor(c);
      });
}

Tween& Float(std::function<float()> get, std::function<void(float)> set, float end,
             float duration) {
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
        double value = *start + (static_cast<double>(end) - *start) * e;
        if (set) set(e >= 1.0f ? end : static_cast<int>(std::lround(value)));
      });
  return TweenManager::Instance().Add(tween);
}

Tween& DelayedCall(float delay, std::function<void()> call, bool ignoreTimeScale) {
  auto tween = std::make_shared<Tween>(0, nullptr, nullptr);
  tween->SetDelay(delay).SetUpdate(ignoreTimeScale).SetEase(Ease::Linear);
  tween->OnComplete(std::move(call));
  return TweenManager::Instance().Add(tween);
}

Sequence& NewSequence() {
  auto sequence = std::make_shared<Sequence>();
  TweenManager::Instance().Add(sequence);
  return *sequence;
}

}  // namespace quill::engine::tweens

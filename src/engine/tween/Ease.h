#pragma once
// The standard easing curves: progress 0..1 in, eased progress out (the back curves
// overshoot below 0 or above 1). OutQuad is the default of every tween.

#include <optional>
#include <string_view>

namespace quill::engine::tween {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InBack,
  OutBack,
  InOutBack,
  OutBounce,
  InBounce,
  InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

float Evaluate(Ease ease, float t);
// The same, with the default and linear curves inline (for the tweens' steps).
inline float EvaluateInline(Ease ease, float t) {
  if (ease == Ease::OutQuad) return 1 - (1 - t) * (1 - t);
  if (ease == Ease::Linear) return t;
  return Evaluate(ease, t);
}
// By name as scripts and templates spell it ("OutBack"); nullopt for an unknown one.
std::optional<Ease> EaseByName(std::string_view name);
std::string_view EaseName(Ease ease);

}  // namespace quill::engine::tween

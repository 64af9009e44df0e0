#pragma once
// Keyframed motion of the parts of a model: channels that each move one property
// (translation, rotation or scale) of the object at a path below the animated root, with
// step, linear or cubic-spline keys, as glTF stores them. Rotations are quaternions
// (x, y, z, w), interpolated by spherical blending (linear) or Hermite curves
// (cubic-spline, then normalized).
//
// Sampling takes a time in seconds; before the first key and after the last the end
// values hold, and a time that is not a number counts as 0.

#include <string>
#include <string_view>
#include <vector>

namespace quill::engine {

enum class AnimatedProperty { kTranslation, kRotation, kScale };
enum class KeyInterpolation { kStep, kLinear, kCubicSpline };

// As the engine's clips count them: Default takes the player's (or the clip's) mode.
enum class WrapMode { kDefault = 0, kOnce = 1, kLoop = 2, kPingPong = 4, kClampForever = 8 };

struct AnimationChannel {
  std::string path;  // from the animated root (ObjectPaths); empty: the root itself
  AnimatedProperty property = AnimatedProperty::kTranslation;
  KeyInterpolation interpolation = KeyInterpolation::kLinear;
  std::vector<float> times;   // ascending
  std::vector<float> values;  // width() a key; cubic-spline: in-tangent, value, out-tangent

  int width() const { return property == AnimatedProperty::kRotation ? 4 : 3; }
  // The value at `time` into out[0..width()).
  void Sample(float time, float* out) const;
};

class AnimationClip {
 public:
  static constexpr std::string_view kRefKind = "AnimationClip";

  std::string name;
  std::vector<AnimationChannel> channels;
  WrapMode wrapMode = WrapMode::kDefault;

  // The last key time of all channels.
  float length() const noexcept { return length_; }
  void RecalculateLength();

  // Whether the channels are well formed: ascending finite times, value counts matching
  // the key counts, finite values. Names the first fault in `error`.
  bool Validate(std::string& error) const;

 private:
  float length_ = 0;
};

// The time inside a clip of `length` for a playing time, by wrap mode: Loop repeats,
// PingPong goes back and forth, the others clamp.
float WrapTime(float time, float length, WrapMode mode);
// A state's wrap mode, else the clip's, else the player's fallback.
inline WrapMode EffectiveWrap(WrapMode state, WrapMode clip, WrapMode fallback) {
  if (state != WrapMode::kDefault) return state;
  if (clip != WrapMode::kDefault) return clip;
  return fallback;
}

}  // namespace quill::engine

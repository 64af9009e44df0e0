/*
 * Evaluates keyframe channels at a given time, checks clip data and folds a running time into a
 * clip's length. WrapTime comes first in playback, turning a player's growing time into one inside
 * the clip, and a channel's Sample then finds the surrounding keys and interpolates. Sample relies
 * on ascending key times, which Validate checks. The length is stored, so RecalculateLength has to
 * be called again after the channels change.
 */
#include "engine/world/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace quill::engine {

namespace {

// A length near zero or not finite cannot be divided by, so the result becomes the identity
// rotation, with w stored last.
void Normalize4(float* q) {
  const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (n > 1e-12f && std::isfinite(n)) {
    for (int i = 0; i < 4; ++i) q[i] /= n;
  } else {
    q[0] = q[1] = q[2] = 0;
    q[3] = 1;
  }
}

void Slerp(const float* a, const float* b, float t, float* out) {
  float bb[4] = {b[0], b[1], b[2], b[3]};
  float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  // q and -q are the same rotation, so flipping one end makes the blend take the shorter way
  // round.
  if (dot < 0) {
    dot = -dot;
    for (float& x : bb) x = -x;
  }
  float wa = 1 - t, wb = t;
  // Close to parallel, sin(angle) nears 0 and the division loses precision, so the plain linear
  // weights stay. Otherwise, at dot 0 and t 0.5, both weights are sin(45°) / 1, about 0.707.
  if (dot < 0.9995f) {
    const float angle = std::acos(std::clamp(dot, -1.0f, 1.0f));
    const float s = std::sin(angle);
    wa = std::sin((1 - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * bb[i];
  Normalize4(out);
}

}  // namespace

void AnimationChannel::Sample(float time, float* out) const {
  const int w = width();
  const std::size_t keys = times.size();
  const std::size_t stride = interpolation == KeyInterpolation::kCubicSpline ? 3u : 1u;
  // A cubic key stores in-tangent, value, out-tangent, and this picks the middle one. With width
  // 3, the value of key 2 starts at (2 * 3 + 1) * 3 = 21.
  auto value = [&](std::size_t key) {
    return &values[(key * stride + (stride == 3 ? 1 : 0)) * static_cast<std::size_t>(w)];
  };
  // Without enough data the output is still filled: zeros, or the identity for width 4.
  if (keys == 0 || values.size() < keys * stride * static_cast<std::size_t>(w)) {
    for (int i = 0; i < w; ++i) out[i] = (w == 4 && i == 3) ? 1.0f : 0.0f;
    return;
  }
  if (!std::isfinite(time)) time = 0;
  if (keys == 1 || time <= times.front()) {
    std::copy_n(value(0), w, out);
    return;
  }
  // Besides holding the last pose, this keeps key k + 1 below within the array.
  if (time >= times.back()) {
    std::copy_n(value(keys - 1), w, out);
    return;
  }
  // The key interval holding the time: times[k] <= time < times[k + 1].
  const std::size_t k =
      static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) -
      1;
  // With keys at equal times the later one is used: times 0, 1, 1, 2 at time 1 give k = 2.
  const float t0 = times[k], t1 = times[k + 1];
  const float dt = t1 - t0;
  // Position within the interval: keys at 1 and 3 with time 1.5 give 0.25.
  const float u = dt > 0 ? (time - t0) / dt : 0;
  const float* a = value(k);
  const float* b = value(k + 1);
  switch (interpolation) {
    case KeyInterpolation::kStep:
      std::copy_n(a, w, out);
      return;
    case KeyInterpolation::kLinear:
      if (w == 4) {
        Slerp(a, b, u, out);
      } else {
        for (int i = 0; i < w; ++i) out[i] = a[i] + (b[i] - a[i]) * u;
      }
      return;
    case KeyInterpolation::kCubicSpline: {
      // Hermite basis with the tangents scaled by the interval, as glTF defines it.
      const float* outTangent = &values[(k * 3 + 2) * static_cast<std::size_t>(w)];
      // The curve arrives at key k + 1 along that key's in-tangent, the first of its three slots.
      const float* inTangent = &values[((k + 1) * 3) * static_cast<std::size_t>(w)];
      const float u2 = u * u, u3 = u2 * u;
      // At u = 0 only h00 is 1, and at u = 1 only h01, so the curve passes through both keys. At
      // 0.5 the weights are 0.5, 0.125, 0.5 and -0.125.
      const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u;
      const float h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
      for (int i = 0; i < w; ++i)
        out[i] = h00 * a[i] + h10 * dt * outTangent[i] + h01 * b[i] + h11 * dt * inTangent[i];
      // Blending by component does not keep unit length, which a rotation needs.
      if (w == 4) Normalize4(out);
      return;
    }
  }
}

// Takes the latest last key of the channels, measured from time 0 and not from the first key. With
// no keys the length is 0.
void AnimationClip::RecalculateLength() {
  length_ = 0;
  for (const AnimationChannel& c : channels) {
    if (!c.times.empty()) length_ = std::max(length_, c.times.back());
  }
}

// Stops at the first problem and writes error only then.
bool AnimationClip::Validate(std::string& error) const {
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const AnimationChannel& c = channels[i];
    const std::string where = "clip \"" + name + "\" channel " + std::to_string(i);
    if (c.times.empty()) {
      error = where + " has no keys";
      return false;
    }
    for (std::size_t k = 0; k < c.times.size(); ++k) {
      // Equal neighbouring times are allowed, which lets a value jump at one instant.
      if (!std::isfinite(c.times[k]) || c.times[k] < 0 || (k > 0 && c.times[k] < c.times[k - 1])) {
        error = where + ": key times must be finite, non-negative and ascending";
        return false;
      }
    }
    const std::size_t stride = c.interpolation == KeyInterpolation::kCubicSpline ? 3 : 1;
    // The count must match exactly: a cubic channel with 2 keys and width 3 needs 18 values.
    if (c.values.size() != c.times.size() * stride * static_cast<std::size_t>(c.width())) {
      error = where + ": " + std::to_string(c.values.size()) + " values for " +
              std::to_string(c.times.size()) + " keys";
      return false;
    }
    for (float v : c.values) {
      if (!std::isfinite(v)) {
        error = where + " holds a value that is not a finite number";
        return false;
      }
    }
  }
  return true;
}

float WrapTime(float time, float length, WrapMode mode) {
  if (!std::isfinite(time)) return 0;
  if (!(length > 0)) return 0;
  switch (mode) {
    case WrapMode::kLoop: {
      float t = std::fmod(time, length);
      // fmod keeps the sign of the time, so running backwards needs the shift: -0.5 in a clip of
      // length 2 becomes 1.5.
      return t < 0 ? t + length : t;
    }
    case WrapMode::kPingPong: {
      // One period is there and back. With length 2, time 3 lies on the way back and gives 4 - 3 =
      // 1.
      float t = std::fmod(std::fabs(time), 2 * length);
      return t > length ? 2 * length - t : t;
    }
    // The remaining modes hold the first or last pose outside the clip; stopping a finished Once
    // clip is left to the player.
    default:
      return std::clamp(time, 0.0f, length);
  }
}

}  // namespace quill::engine

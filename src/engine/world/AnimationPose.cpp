/*
 * Turns clip samples into transform writes through a frame cycle of Begin, an Add for each playing
 * clip, then Apply. Add finds or makes a slot for each channel and sums weight times value into
 * it; Apply averages the sums. Slots outlive the frame, and clips that move the same path share
 * one, which lets them blend.
 */
#include "engine/world/AnimationPose.h"

#include <cmath>

#include "engine/world/ObjectPaths.h"

namespace quill::engine {

// One pose serves one root: a path already bound is not resolved again, so changing the root calls
// for Unbind first.
const std::vector<int>& AnimationPose::SlotsFor(const AnimationClip& clip, const Transform& root) {
  auto found = byClip_.find(&clip);
  // A kept list counts only while it has an entry for each channel, since Add indexes both with
  // the same i.
  if (found != byClip_.end() && found->second.size() == clip.channels.size()) return found->second;
  std::vector<int> slots;
  slots.reserve(clip.channels.size());
  for (const AnimationChannel& c : clip.channels) {
    auto it = byPath_.find(c.path);
    if (it == byPath_.end()) {
      Slot slot;
      slot.path = c.path;
      slot.target = ObjectPaths::Resolve(root, c.path);
      it = byPath_.emplace(c.path, static_cast<int>(slots_.size())).first;
      slots_.push_back(std::move(slot));
    }
    slots.push_back(it->second);
  }
  return byClip_[&clip] = std::move(slots);
}

// The three go together: both maps hold indices into slots_.
void AnimationPose::Unbind() {
  slots_.clear();
  byPath_.clear();
  byClip_.clear();
}

void AnimationPose::Begin() {
  for (Slot& s : slots_) {
    s.weight[0] = s.weight[1] = s.weight[2] = 0;
    s.translation[0] = s.translation[1] = s.translation[2] = 0;
    s.rotation[0] = s.rotation[1] = s.rotation[2] = s.rotation[3] = 0;
    s.scale[0] = s.scale[1] = s.scale[2] = 0;
  }
}

void AnimationPose::Add(const AnimationClip& clip, const Transform& root, float time,
                        float weight) {
  if (!(weight > 0)) return;
  const std::vector<int>& slots = SlotsFor(clip, root);
  float v[4];
  for (std::size_t i = 0; i < clip.channels.size(); ++i) {
    const AnimationChannel& c = clip.channels[i];
    Slot& s = slots_[static_cast<std::size_t>(slots[i])];
    c.Sample(time, v);
    switch (c.property) {
      case AnimatedProperty::kTranslation:
        for (int k = 0; k < 3; ++k) s.translation[k] += weight * v[k];
        s.weight[0] += weight;
        break;
      case AnimatedProperty::kRotation: {
        // The first rotation meets a zero sum, so dot is 0 and it sets the hemisphere. With a sum
        // of (0, 0, 0, 0.5), adding (0, 0, 0, -1) at weight 0.5 gives dot -0.5; flipped, it brings
        // the sum to 1 instead of cancelling it.
        const float dot = s.rotation[0] * v[0] + s.rotation[1] * v[1] + s.rotation[2] * v[2] +
                          s.rotation[3] * v[3];
        const float sign = dot < 0 ? -1.0f : 1.0f;  // q and -q are the same rotation
        for (int k = 0; k < 4; ++k) s.rotation[k] += sign * weight * v[k];
        s.weight[1] += weight;
        break;
      }
      case AnimatedProperty::kScale:
        for (int k = 0; k < 3; ++k) s.scale[k] += weight * v[k];
        s.weight[2] += weight;
        break;
    }
  }
}

void AnimationPose::Apply(float mix) {
  if (!(mix > 0)) return;
  mix = std::min(mix, 1.0f);
  for (Slot& s : slots_) {
    Transform* t = s.target.Get();
    if (!t) continue;
    if (s.weight[0] > 0) {
      // An object that only one of two fading clips moves still gets its full value: x 4 at weight
      // 0.5 sums to 2, and 2 / 0.5 is 4.
      const float w = 1 / s.weight[0];
      Vector3 p(s.translation[0] * w, s.translation[1] * w, s.translation[2] * w);
      t->SetLocalPosition(mix < 1 ? Vector3::Lerp(t->localPosition(), p, mix) : p);
    }
    if (s.weight[1] > 0) {
      Quaternion q(s.rotation[0], s.rotation[1], s.rotation[2], s.rotation[3]);
      if (mix < 1) {
        const Quaternion old = t->localRotation();
        const float sign = Quaternion::Dot(old, q) < 0 ? -1.0f : 1.0f;
        q = Quaternion(old.x + (sign * q.x - old.x) * mix, old.y + (sign * q.y - old.y) * mix,
                       old.z + (sign * q.z - old.z) * mix, old.w + (sign * q.w - old.w) * mix);
      }
      // SetLocalRotation normalizes; a sum of nothing would be no rotation at all.
      if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f) t->SetLocalRotation(q);
    }
    if (s.weight[2] > 0) {
      const float w = 1 / s.weight[2];
      Vector3 sc(s.scale[0] * w, s.scale[1] * w, s.scale[2] * w);
      t->SetLocalScale(mix < 1 ? Vector3::Lerp(t->localScale(), sc, mix) : sc);
    }
  }
}

}  // namespace quill::engine

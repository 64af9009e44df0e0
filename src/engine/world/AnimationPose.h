#pragma once
// Where sampled clips land: one slot per animated object below a player's root, found by
// path once, with weighted sums of the translation, rotation and scale that the playing
// states give it in a frame. Apply writes each property that some state animated: the
// weighted average (rotations blended in one hemisphere and normalized), so a cross-fade
// moves smoothly from one clip's pose to the other's. Properties no state animated this
// frame keep what the transform had.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/world/AnimationClip.h"

namespace quill::engine {

class AnimationPose {
 public:
  // The slot of each channel of `clip`, binding new paths below `root` (kept per clip).
  const std::vector<int>& SlotsFor(const AnimationClip& clip, const Transform& root);
  // Forgets every binding (the tree changed shape).
  void Unbind();

  void Begin();
  // Adds the clip sampled at `time` with `weight` (ignored unless above 0).
  void Add(const AnimationClip& clip, const Transform& root, float time, float weight);
  // Writes the blended values into the transforms; with `mix` below 1 they are mixed with
  // what the transforms hold (a layer of partial weight over the layers below).
  void Apply(float mix = 1);

 private:
  struct Slot {
    Handle<Transform> target;
    std::string path;
    float weight[3] = {0, 0, 0};
    float translation[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 0};
    float scale[3] = {0, 0, 0};
  };
  std::vector<Slot> slots_;
  std::map<std::string, int, std::less<>> byPath_;
  std::map<const AnimationClip*, std::vector<int>> byClip_;
};

}  // namespace quill::engine

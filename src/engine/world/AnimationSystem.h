#pragma once
// Steps every enabled clip player and animator once a frame, after the updates and the
// frame-stepped tasks and before the late updates, so that scripts set up animations in
// their updates and see the posed bones in their late updates. One per World.

#include <vector>

#include "engine/frame/FrameLoop.h"
#include "engine/runtime/Singletion.h"

namespace quill::engine {

class AnimatedPlayer {
 public:
  virtual void StepAnimation(float deltaTime) = 0;

 protected:
  ~AnimatedPlayer() = default;
};

class AnimationSystem : public Singletion<AnimationSystem> {
 public:
  AnimationSystem();
  ~AnimationSystem();

  void Add(AnimatedPlayer* player);
  void Remove(AnimatedPlayer* player);
  std::size_t playerCount() const;

 private:
  void StepAll();

  std::vector<AnimatedPlayer*> players_;
  bool stepping_ = false;
  FrameLoop::HookId hook_ = 0;
};

}  // namespace quill::engine

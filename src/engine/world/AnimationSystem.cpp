/*
 * Steps a list of players it does not own from a frame-loop hook held for the system's lifetime. A
 * flag marks the walk, so that a removal during it blanks the entry instead of shifting the
 * others.
 */
#include "engine/world/AnimationSystem.h"

#include <algorithm>

#include "engine/runtime/World.h"

namespace quill::engine {

AnimationSystem::AnimationSystem() {
  hook_ = World::Current().loop().AddHook(FramePhase::BeforeLateUpdate, "Animation",
                                          [this] { StepAll(); });
}

AnimationSystem::~AnimationSystem() {
  if (World* world = World::CurrentOrNull()) world->loop().RemoveHook(hook_);
}

void AnimationSystem::Add(AnimatedPlayer* player) {
  // A player listed twice would step twice a frame.
  if (std::find(players_.begin(), players_.end(), player) == players_.end())
    players_.push_back(player);
}

void AnimationSystem::Remove(AnimatedPlayer* player) {
  auto it = std::find(players_.begin(), players_.end(), player);
  if (it == players_.end()) return;
  if (stepping_) {
    *it = nullptr;  // the list is being walked: compacted afterwards
  } else {
    players_.erase(it);
  }
}

std::size_t AnimationSystem::playerCount() const {
  return static_cast<std::size_t>(
      std::count_if(players_.begin(), players_.end(), [](auto* p) { return p != nullptr; }));
}

void AnimationSystem::StepAll() {
  const float dt = static_cast<float>(World::Current().time().deltaTime);
  stepping_ = true;
  // Clears the flag even when a player's step throws.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{stepping_};
  // Players added while stepping wait for the next frame.
  const std::size_t n = players_.size();
  // By index, since an Add from inside a step may reallocate the list.
  for (std::size_t i = 0; i < n; ++i) {
    if (players_[i]) players_[i]->StepAnimation(dt);
  }
  std::erase(players_, nullptr);
}

}  // namespace quill::engine

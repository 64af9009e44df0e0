#pragma once
// Runs every tween of the client once per frame (before the late updates), on game time
// or real time as each asks. A tween made during a frame takes its first step in the
// next one. Tweens of a destroyed target are killed without their callbacks running.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/frame/FrameLoop.h"
#include "engine/runtime/Singletion.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"

namespace quill::engine::tween {

class TweenManager : public Singletion<TweenManager> {
 public:
  TweenManager();
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  Tween& Add(std::shared_ptr<Tween> tween);
  // Takes a tween out of the manager (a sequence that adopts it runs it from then on);
  // null when it is not managed here.
  std::shared_ptr<Tween> Release(Tween& tween);

  // Each returns how many tweens it reached.
  int Kill(ObjectId target, bool complete = false);
  int KillById(std::string_view id, bool complete = false);
  int KillAll(bool complete = false);
  int Pause(ObjectId target);
  int Play(ObjectId target);
  int PauseById(std::string_view id);
  int PlayById(std::string_view id);
  bool IsTweening(ObjectId target) const;
  std::size_t activeCount() const;

  // One step of every running tween (the frame hook calls it).
  void Step(float deltaTime, float unscaledDeltaTime);

 private:
  template <class Match, class Action>
  int ForEach(Match match, Action action);

  std::vector<std::shared_ptr<Tween>> tweens_;
  FrameLoop::HookId hook_ = 0;
};

}  // namespace quill::engine::tween

#pragma once
// One animation of a value over time: after its delay, each step sets the value at the
// eased progress between the value it found when it began and its end value. Loops
// restart or run back and forth (yo-yo); -1 loops forever. A tween runs on the frame
// loop's game time, or on real time when unscaled. It ends by completing (the value is
// left exactly at the end of its last loop, then onComplete runs) or by being killed
// (nothing more runs; Kill(true) completes first). A tween whose target object is
// destroyed is killed. Settings return the tween, so they chain.

#include <functional>
#include <memory>
#include <string>

#include "engine/Object.h"
#include "engine/tween/Ease.h"

namespace quill::engine {

enum class LoopType { Restart, Yoyo };

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Callback = std::function<void()>;

  // `begin` captures the start value when the tween starts; `apply` sets the value for
  // an eased progress. Either may be empty (a delayed call has neither).
  Tween(float duration, Callback begin, std::function<void(float)> apply);
  virtual ~Tween() = default;

  Tween& SetEase(Ease ease);
  Tween& SetDelay(float seconds);
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Real time instead of game time (the game's time scale does not apply).
  Tween& SetUpdate(bool unscaled);
  Tween& SetId(std::string id);
  Tween& SetTarget(ObjectId target);
  Tween& OnComplete(Callback callback);
  Tween& OnUpdate(Callback callback);
  Tween& OnStart(Callback callback);
  Tween& OnKill(Callback callback);

  void Pause() { paused_ = true; }
  void Play() { paused_ = false; }
  // Ends it; with `complete` the value first jumps to the end and onComplete runs.
  void Kill(bool complete = false);
  void Complete();

  float duration() const noexcept { return duration_; }
  float delay() const noexcept { return delay_; }
  Ease ease() const noexcept { return ease_; }
  int loops() const noexcept { return loops_; }
  bool unscaled() const noexcept { return unscaled_; }
  const std::string& id() const noexcept { return id_; }
  ObjectId target() const noexcept { return target_; }
  bool isPlaying() const noexcept { return !paused_ && active(); }
  bool isPaused() const noexcept { return paused_; }
  bool active() const noexcept { return !killed_ && !completed_; }
  bool isComplete() const noexcept { return completed_; }
  float elapsed() const noexcept { return elapsed_; }
  // Whole time from the start to the end of the last loop (infinite loops: -1).
  float fullDuration() const;

  // Moves time on by dt seconds (the manager calls this every frame).
  void Advance(float dt);
  // Places the tween at `time` seconds from its start (sequences drive their parts so).
  virtual void Goto(float time);

 protected:
  void Finish();
  void SetElapsed(float time) { elapsed_ = time; }

 private:
  void EnsureStarted();
  float ProgressAt(float loopTime, int loopIndex) const;

  float duration_;
  Callback begin_;
  std::function<void(float)> apply_;
  Ease ease_ = kDefaultEase;
  float delay_ = 0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  bool unscaled_ = false;
  std::string id_;
  ObjectId target_ = kNoObject;
  Callback onComplete_;
  Callback onUpdate_;
  Callback onStart_;
  Callback onKill_;
  bool started_ = false;
  bool paused_ = false;
  bool killed_ = false;
  bool completed_ = false;
  float elapsed_ = 0;
};

}  // namespace quill::engine

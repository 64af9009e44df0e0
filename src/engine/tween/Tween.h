#pragma once
// One animation of a value over time: after its delay, each step sets the value at the
// eased progress between the value it found when it began and its end value. Loops
// restart or run back and forth (yo-yo); -1 loops forever. A tween runs on the frame
// loop's game time, or on real time when unscaled. It ends by completing (the value is
// left exactly at the end of its last loop, then onComplete runs) or by being killed
// (nothing more runs; Kill(true) completes first). A tween whose target object is
// destroyed is killed. Settings return the tween, so they chain.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenValue.h"

namespace quill::engine::tween {

enum class LoopType { Restart, Yoyo };

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Callback = std::function<void()>;

  // `begin` captures the start value when the tween starts; `apply` sets the value for
  // an eased progress. Either may be empty (a delayed call has neither).
  Tween(float duration, Callback begin, std::function<void(float)> apply);
  // A tween of one of the usual values of `object` towards `end` (channels as the value
  // kind has them); it needs no callbacks to run.
  Tween(float duration, TweenValue value, ObjectId object, const TweenChannels& end);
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

  void Pause() { flags_ |= kPaused; }
  void Play() { flags_ &= static_cast<std::uint8_t>(~kPaused); }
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
  bool isPlaying() const noexcept { return (flags_ & (kPaused | kKilled | kCompleted)) == 0; }
  bool isPaused() const noexcept { return (flags_ & kPaused) != 0; }
  bool active() const noexcept { return (flags_ & (kKilled | kCompleted)) == 0; }
  bool isComplete() const noexcept { return (flags_ & kCompleted) != 0; }
  float elapsed() const noexcept { return elapsed_; }
  // Whole time from the start to the end of the last loop (infinite loops: -1).
  float fullDuration() const;

  // Moves time on by dt seconds.
  void Advance(float dt);
  // The manager's step by dt seconds (finite, not negative): `target` is the live object
  // of target(), already looked up (null when the tween has none). Whether the tween is
  // still active after it. Defined in TweenStep.h.
  inline bool Step(float dt, Object* target);
  // Places the tween at `time` seconds from its start (sequences drive their parts so).
  void Goto(float time) { GotoOn(time, nullptr); }

 protected:
  // Goto, with the target already looked up (or null: look it up when needed).
  virtual void GotoOn(float time, Object* target);
  void Finish();
  void SetElapsed(float time) { elapsed_ = time; }

 private:
  void EnsureStarted(Object* target);
  void Apply(float eased, Object* target);
  float ProgressAt(float loopTime, int loopIndex) const;
  // The animated object: the one the manager looked up when it is the target.
  Object* ValueObject(Object* target) const {
    return target && valueObject_ == target_ ? target : Object::Find(valueObject_);
  }

  // What every step reads comes first, so that a step touches one or two cache lines.
  float duration_;
  float perSecond_;  // 1 / duration (0 for none): progress is time times this
  float delay_ = 0;
  float elapsed_ = 0;
  int loops_ = 1;
  Ease ease_ = kDefaultEase;
  LoopType loopType_ = LoopType::Restart;
  TweenValue value_ = TweenValue::None;
  bool unscaled_ = false;
  // The state in one byte, so that the step of a plain tween asks one question.
  // kPlainValue: a usual value of its own target, one loop, no callbacks.
  enum Flag : std::uint8_t {
    kStarted = 1,
    kPaused = 2,
    kKilled = 4,
    kCompleted = 8,
    kPlainValue = 16,
  };
  std::uint8_t flags_ = 0;
  ObjectId target_ = kNoObject;
  ObjectId valueObject_ = kNoObject;
  TweenChannels from_{};
  TweenChannels to_{};
  // What only some tweens use, made on first use, so that the tweens of the usual values
  // stay small and a frame's steps read little memory.
  struct Extras {
    Callback begin;
    std::function<void(float)> apply;
    Callback onComplete;
    Callback onUpdate;
    Callback onStart;
    Callback onKill;
  };
  Extras& Extra();
  void UpdatePlainValue() noexcept {
    bool plain = value_ != TweenValue::None && !extras_ && loops_ == 1 && valueObject_ == target_;
    flags_ = plain ? (flags_ | kPlainValue) : (flags_ & static_cast<std::uint8_t>(~kPlainValue));
  }
  std::unique_ptr<Extras> extras_;
  std::string id_;
};

}  // namespace quill::engine::tween

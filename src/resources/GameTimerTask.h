#pragma once
// The timer service: callbacks that fire after a delay, then at a fixed interval, until
// they return false, are removed, or their duration has passed. Each timer counts its own
// time in whole milliseconds, advanced every frame by the frame time rounded to the
// millisecond. Timers are recycled through a pool and the containers are made with their
// full capacity, so that steady-state timers (one per hit flash) allocate nothing.
// Host code only; scripts do not reach it.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace quill::resources {

class GameTimerTask : public engine::Behaviour {
  QUILL_COMPONENT(GameTimerTask)

 public:
  using Action = std::function<bool()>;

  struct Timer {
    Action action;
    std::int64_t delay = 0;
    std::int64_t interval = 0;
    std::int64_t duration = 0;
    std::int64_t time = 0;
    std::int64_t count = 1;
    int index = 0;
    // In map_; and whether its callback is running (a running timer is not reused).
    bool active = false;
    bool running = false;
  };

  static constexpr std::size_t kMapCapacity = 2000;
  static constexpr std::size_t kPoolCapacity = 200;

  GameTimerTask();

  // The registered instance of the current World, or nullptr.
  static GameTimerTask* TimerTask();

  // Seconds: delay as a double, interval and duration as floats, each times 1000 and
  // truncated toward zero in that precision. -1 for no callback, or when the first run
  // (at once, inside this call) ended the timer.
  int AddTimer(Action timerFunc, double delay, float interval, float duration);
  int AddIntsTimer(Action timerFunc, std::int64_t delay, std::int64_t interval,
                   std::int64_t duration);
  void RemoveTimer(int index);
  void ModifyTimerDuration(int index, float duration);
  void ClearTimer();

  std::size_t activeCount() const noexcept { return map_.size(); }
  std::size_t pooledCount() const noexcept { return poolCount_; }
  // The active timer with that id (tests), or nullptr.
  const Timer* Find(int index) const;

  void Awake() override;
  void Update() override;

 private:
  int Add(Action timerFunc, std::int64_t delay, std::int64_t interval, std::int64_t duration);
  // The run step of one timer with the frame's milliseconds: whether it lives on.
  bool Run(Timer& timer, std::int64_t frameMs);
  Timer* TakeFromPool();
  void ReturnToPool(Timer* timer);
  std::int64_t FrameMilliseconds() const;

  // Active timers in the order added (ids only grow, so the vector stays sorted by id).
  std::vector<Timer*> map_;
  std::vector<Timer*> xTimers_;
  // A ring buffer: FIFO reuse, as the pool is a queue.
  std::vector<Timer*> pool_;
  std::size_t poolHead_ = 0;
  std::size_t poolCount_ = 0;
  Timer* NewTimer();

  // Timers are made in blocks, so that a pass walks memory that lies together.
  static constexpr std::size_t kBlock = 256;
  std::vector<std::unique_ptr<Timer[]>> blocks_;
  std::size_t usedInLastBlock_ = kBlock;
  int count_ = 0;
};

}  // namespace quill::resources

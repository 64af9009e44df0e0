#include "resources/GameTimerTask.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace quill::resources {
namespace {

// The one instance lives in the World, so a new World starts without one.
struct RegisteredTimerTask {
  engine::Handle<GameTimerTask> task;
};

// Truncation toward zero that saturates: a NaN or a value beyond the 64-bit range would be
// undefined behaviour in a plain cast.
template <class F>
std::int64_t Truncate(F value) {
  if (std::isnan(value)) return 0;
  constexpr F kMax = static_cast<F>(std::numeric_limits<std::int64_t>::max());
  if (value >= kMax) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kMax) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

QUILL_REGISTER_COMPONENT(GameTimerTask);

GameTimerTask::GameTimerTask() {
  map_.reserve(kMapCapacity);
  xTimers_.reserve(kMapCapacity);
  pool_.resize(kPoolCapacity, nullptr);
  blocks_.reserve(kMapCapacity / kBlock + 1);
}

GameTimerTask* GameTimerTask::TimerTask() {
  engine::World* world = engine::World::CurrentOrNull();
  if (!world) return nullptr;
  auto* registered = world->services().Find<RegisteredTimerTask>();
  return registered ? registered->task.Get() : nullptr;
}

void GameTimerTask::Awake() {
  auto& registered = world().services().Get<RegisteredTimerTask>();
  if (GameTimerTask* existing = registered.task.Get(); existing && existing != this) {
    engine::Destroy(gameObject());
    return;
  }
  registered.task = this;
}

int GameTimerTask::AddTimer(Action timerFunc, double delay, float interval, float duration) {
  if (!timerFunc) return -1;
  return Add(std::move(timerFunc), Truncate(delay * 1000.0), Truncate(interval * 1000.0f),
             Truncate(duration * 1000.0f));
}

int GameTimerTask::AddIntsTimer(Action timerFunc, std::int64_t delay, std::int64_t interval,
                                std::int64_t duration) {
  if (!timerFunc) return -1;
  return Add(std::move(timerFunc), delay, interval, duration);
}

int GameTimerTask::Add(Action timerFunc, std::int64_t delay, std::int64_t interval,
                       std::int64_t duration) {
  int id = ++count_;
  Timer* timer = TakeFromPool();
  timer->action = std::move(timerFunc);
  timer->count = 1;
  timer->interval = interval;
  timer->duration = duration;
  timer->delay = delay;
  timer->time = 0;
  timer->index = id;
  timer->active = true;
  map_.push_back(timer);
  return Run(*timer, FrameMilliseconds()) ? id : -1;
}

// Inlined into the per-frame pass: the call itself was a tenth of a timer's cost.
[[gnu::always_inline]] inline bool GameTimerTask::Run(Timer& timer, std::int64_t frameMs) {
  if (timer.time >= timer.delay) {
    if (timer.time - timer.delay >= timer.interval * (timer.count - 1)) {
      bool keep = false;
      if (timer.action) {
        // The callback may remove its own timer; a running timer is never handed out
        // again by the pool, so the callable stays alive until the call returns.
        const int id = timer.index;
        timer.running = true;
        try {
          keep = timer.action();
        } catch (const std::exception& e) {
          engine::LogError(std::string("GameTimerTask: timer ") + std::to_string(id) +
                           " failed: " + e.what());
        }
        timer.running = false;
        if (!timer.active) return keep;  // removed by its own call
      }
      if (!keep) {
        RemoveTimer(timer.index);
        return false;
      }
      if (timer.interval > 0) ++timer.count;
    }
    if (timer.duration > 0 && timer.time > timer.duration) {
      RemoveTimer(timer.index);
      return false;
    }
  }
  timer.time += frameMs;
  return true;
}

std::int64_t GameTimerTask::FrameMilliseconds() const {
  // Rounded half to even, as the engine's RoundToInt does.
  return Truncate(std::nearbyint(world().time().deltaTime * 1000.0));
}

void GameTimerTask::Update() {
  const std::int64_t frameMs = FrameMilliseconds();
  xTimers_.assign(map_.begin(), map_.end());
  for (Timer* timer : xTimers_) Run(*timer, frameMs);
  xTimers_.clear();
}

void GameTimerTask::RemoveTimer(int index) {
  if (index <= 0) return;
  auto it = std::lower_bound(map_.begin(), map_.end(), index,
                             [](const Timer* t, int id) { return t->index < id; });
  if (it == map_.end() || (*it)->index != index) return;
  Timer* timer = *it;
  map_.erase(it);
  timer->active = false;
  ReturnToPool(timer);
}

void GameTimerTask::ModifyTimerDuration(int index, float duration) {
  auto it = std::lower_bound(map_.begin(), map_.end(), index,
                             [](const Timer* t, int id) { return t->index < id; });
  if (it == map_.end() || (*it)->index != index) return;
  (*it)->duration += Truncate(duration * 1000.0f);
}

void GameTimerTask::ClearTimer() {
  xTimers_.assign(map_.begin(), map_.end());
  for (Timer* timer : xTimers_) RemoveTimer(timer->index);
  xTimers_.clear();
}

const GameTimerTask::Timer* GameTimerTask::Find(int index) const {
  auto it = std::lower_bound(map_.begin(), map_.end(), index,
                             [](const Timer* t, int id) { return t->index < id; });
  return it != map_.end() && (*it)->index == index ? *it : nullptr;
}

GameTimerTask::Timer* GameTimerTask::TakeFromPool() {
  if (poolCount_ == 0) return NewTimer();
  Timer* timer = pool_[poolHead_];
  poolHead_ = (poolHead_ + 1) % pool_.size();
  --poolCount_;
  if (timer->running) {
    // Removed by its own callback, which is still running: it goes back to the end of the
    // queue, and a new timer serves this call.
    ReturnToPool(timer);
    return NewTimer();
  }
  return timer;
}

GameTimerTask::Timer* GameTimerTask::NewTimer() {
  if (usedInLastBlock_ == kBlock) {
    blocks_.push_back(std::make_unique<Timer[]>(kBlock));
    usedInLastBlock_ = 0;
  }
  return &blocks_.back()[usedInLastBlock_++];
}

void GameTimerTask::ReturnToPool(Timer* timer) {
  // The callback stays until reuse: a timer removed by another one's callback still runs
  // once in the current pass.
  if (poolCount_ == pool_.size()) {
    // Grow the ring in order (only when more than the capacity end at once).
    std::vector<Timer*> grown;
    grown.reserve(pool_.size() * 2);
    for (std::size_t i = 0; i < poolCount_; ++i)
      grown.push_back(pool_[(poolHead_ + i) % pool_.size()]);
    grown.resize(pool_.size() * 2, nullptr);
    pool_ = std::move(grown);
    poolHead_ = 0;
  }
  pool_[(poolHead_ + poolCount_) % pool_.size()] = timer;
  ++poolCount_;
}

}  // namespace quill::resources

#pragma once
// Runs the World's frame-stepped tasks. Entries are stable (one allocation each) and
// are only erased between phases, so a task may start, stop or destroy anything,
// itself and its owner included, while it runs: a task stopped while it runs keeps
// going to its next wait and its frame is destroyed there.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/frame/Task.h"
#include "engine/scene/Object.h"

namespace quill::engine {

class Component;
class World;

class TaskScheduler {
 public:
  explicit TaskScheduler(World& world) : world_(world) {}
  ~TaskScheduler() { DestroyAll(); }
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Runs the task at once up to its first wait.
  TaskHandle Start(Component& owner, Task task);
  void Stop(TaskHandle handle);
  void StopAllOf(Component& owner);
  bool IsRunning(TaskHandle handle) const;
  std::size_t Count() const { return byId_.size(); }

  // Frame-loop phases.
  void ResumeFrameWaits();
  void ResumeEndOfFrame();
  void DestroyAll();

 private:
  struct Entry {
    std::uint64_t id = 0;
    ObjectId owner = kNoObject;
    Task::Handle coroutine;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
    std::int64_t suspendFrame = 0;
    double suspendTime = 0;
    double suspendRealtime = 0;
    std::uint64_t serial = 0;
  };

  void Resume(Entry& entry);
  bool ReadyInFramePhase(Entry& entry);
  void Finish(Entry& entry);
  void ReportError(const Entry& entry, const char* what);
  void CompactIfIdle();

  World& world_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<std::uint64_t, Entry*> byId_;
  std::uint64_t nextId_ = 1;
  std::uint64_t serial_ = 0;
  int depth_ = 0;
};

}  // namespace quill::engine

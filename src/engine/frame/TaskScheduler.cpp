#include "engine/frame/TaskScheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/World.h"
#include "engine/scene/Component.h"

namespace quill::engine {

TaskHandle TaskScheduler::Start(Component& owner, Task task) {
  Task::Handle coroutine = task.Release();
  if (!coroutine) return {};
  auto entry = std::make_unique<Entry>();
  entry->id = nextId_++;
  entry->owner = owner.Id();
  entry->coroutine = coroutine;
  Entry& e = *entry;
  entries_.push_back(std::move(entry));
  byId_[e.id] = &e;
  ++owner.taskCount_;
  TaskHandle handle{e.id};
  Resume(e);
  return handle;
}

void TaskScheduler::Resume(Entry& e) {
  e.running = true;
  ++depth_;
  e.coroutine.resume();
  --depth_;
  e.running = false;
  if (e.coroutine.done()) {
    if (e.coroutine.promise().error) {
      try {
        std::rethrow_exception(e.coroutine.promise().error);
      } catch (const std::exception& ex) {
        ReportError(e, ex.what());
      } catch (...) {
        ReportError(e, "unknown exception");
      }
    }
    Finish(e);
    return;
  }
  if (e.stopRequested) {
    Finish(e);
    return;
  }
  const Time& t = world_.time();
  e.suspendFrame = t.frameCount;
  e.suspendTime = t.time;
  e.suspendRealtime = world_.clock().Now();
  e.serial = ++serial_;
}

void TaskScheduler::ReportError(const Entry& e, const char* what) {
  ReportComponentException(e.owner, "a task", what);
}

// Destroys the coroutine frame; the entry itself is erased between phases.
void TaskScheduler::Finish(Entry& e) {
  if (e.finished) return;
  e.finished = true;
  byId_.erase(e.id);
  if (auto* owner = dynamic_cast<Component*>(Object::Find(e.owner));
      owner && owner->taskCount_ > 0) {
    --owner->taskCount_;
  }
  Task::Handle coroutine = e.coroutine;
  e.coroutine = nullptr;
  if (coroutine) coroutine.destroy();  // locals' destructors may call back into us
}

void TaskScheduler::Stop(TaskHandle handle) {
  auto it = byId_.find(handle.id);
  if (it == byId_.end()) return;
  Entry& e = *it->second;
  if (e.running) {
    e.stopRequested = true;  // its frame is in use; it goes at its next wait
  } else {
    Finish(e);
  }
}

void TaskScheduler::StopAllOf(Component& owner) {
  const ObjectId id = owner.Id();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.owner != id || e.finished) continue;
    if (e.running) {
      e.stopRequested = true;
    } else {
      Finish(e);
    }
  }
  owner.taskCount_ = 0;
}

bool TaskScheduler::IsRunning(TaskHandle handle) const {
  return byId_.count(handle.id) > 0;
}

bool TaskScheduler::ReadyInFramePhase(Entry& e) {
  // Frame times such as 1/60 do not sum exactly; a wait due up to rounding is due.
  constexpr double kSlack = 1e-9;
  const Time& t = world_.time();
  const TaskWait& wait = e.coroutine.promise().wait;
  // Amounts may come from scripts: NaN counts as nothing, and frames are compared as
  // doubles so that a huge count waits (practically) forever instead of overflowing.
  const double amount = std::isnan(wait.amount) ? 0 : wait.amount;
  switch (wait.kind) {
    case TaskWait::Kind::Frames:
      return static_cast<double>(t.frameCount - e.suspendFrame) >= std::max(1.0, amount);
    case TaskWait::Kind::Seconds:
      return t.frameCount > e.suspendFrame && t.time + kSlack >= e.suspendTime + amount;
    case TaskWait::Kind::SecondsRealtime:
      return t.frameCount > e.suspendFrame &&
             world_.clock().Now() + kSlack >= e.suspendRealtime + amount;
    case TaskWait::Kind::Until: {
      if (t.frameCount <= e.suspendFrame) return false;
      if (!wait.predicate) return true;
      // A copy: the predicate lives in the coroutine frame, which the predicate itself may
      // end (by stopping the task or destroying its owner).
      std::function<bool()> predicate = wait.predicate;
      try {
        return predicate();
      } catch (const std::exception& ex) {
        ReportError(e, ex.what());
      } catch (...) {
        ReportError(e, "unknown exception");
      }
      Finish(e);
      return false;
    }
    case TaskWait::Kind::EndOfFrame:
      return false;
  }
  return false;
}

void TaskScheduler::ResumeFrameWaits() {
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    if (e.finished || e.running) continue;
    if (ReadyInFramePhase(e) && !e.finished) Resume(e);
  }
  CompactIfIdle();
}

void TaskScheduler::ResumeEndOfFrame() {
  // Only tasks that began waiting before this phase: one that waits again here waits
  // for the end of the next frame.
  const std::uint64_t before = serial_;
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Entry& e = *entries_[i];
    if (e.finished || e.running || e.serial > before) continue;
    if (e.coroutine.promise().wait.kind == TaskWait::Kind::EndOfFrame) Resume(e);
  }
  CompactIfIdle();
}

void TaskScheduler::CompactIfIdle() {
  if (depth_ > 0) return;
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->finished; });
}

void TaskScheduler::DestroyAll() {
  // A frame's destructors may start or stop tasks; repeat until none is left.
  while (!byId_.empty() || !entries_.empty()) {
    std::vector<std::unique_ptr<Entry>> all;
    all.swap(entries_);
    for (auto& e : all) Finish(*e);
    if (entries_.empty()) {
      byId_.clear();
      break;
    }
  }
}

}  // namespace quill::engine

#include "engine/frame/MainThreadQueue.h"

namespace quill::engine {

void MainThreadQueue::Post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
}

std::size_t MainThreadQueue::PendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

std::vector<std::function<void()>> MainThreadQueue::TakeAll() {
  std::vector<std::function<void()>> batch;
  std::lock_guard lock(mutex_);
  batch.swap(pending_);
  return batch;
}

void MainThreadQueue::Clear() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(pending_);
  }
  // The closures die outside the lock: their captures may post again when destroyed.
}

}  // namespace quill::engine

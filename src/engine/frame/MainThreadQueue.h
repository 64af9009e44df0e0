#pragma once
// The one crossing point from other threads to the main thread: closures posted from any
// thread run on the main thread at the start of the next frame, in posting order.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace quill::engine {

class MainThreadQueue {
 public:
  // Thread-safe.
  void Post(std::function<void()> work);
  // Thread-safe.
  std::size_t PendingCount() const;

  // Main thread: takes what was posted so far. Work posted while the batch runs waits
  // for the next frame, so a closure that re-posts itself cannot stall a frame.
  std::vector<std::function<void()>> TakeAll();
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace quill::engine

#pragma once
// A first-in first-out queue that any number of threads fill and one thread empties (the
// web channel's receive events to its per-frame pump). The count is kept apart from the
// queue so that an empty poll, the common case every frame, takes no lock. A TryDequeue
// that races with an Enqueue may answer false; the next call then takes the item.

#include <atomic>
#include <deque>
#include <mutex>

namespace quill::sockets {

template <class T>
class FastSafeQueue {
 public:
  void Enqueue(T item) {
    std::lock_guard lock(m_lock);
    m_queue.push_back(std::move(item));
    m_Count.fetch_add(1, std::memory_order_release);
  }

  // result becomes the default value when there is nothing to take.
  bool TryDequeue(T& result) {
    result = m_null;
    if (m_Count.load(std::memory_order_acquire) <= 0) return false;
    std::lock_guard lock(m_lock);
    if (m_queue.empty()) return false;
    result = std::move(m_queue.front());
    m_queue.pop_front();
    m_Count.fetch_sub(1, std::memory_order_release);
    return true;
  }

  bool TryPeek(T& result) {
    result = m_null;
    if (m_Count.load(std::memory_order_acquire) <= 0) return false;
    std::lock_guard lock(m_lock);
    if (m_queue.empty()) return false;
    result = m_queue.front();
    return true;
  }

  void Clear() {
    std::lock_guard lock(m_lock);
    m_queue.clear();
    m_Count.store(0, std::memory_order_release);
  }

  bool IsEmpty() const { return m_Count.load(std::memory_order_acquire) <= 0; }
  int Count() const { return m_Count.load(std::memory_order_acquire); }

 private:
  std::mutex m_lock;
  std::deque<T> m_queue;
  const T m_null{};
  std::atomic<int> m_Count{0};
};

}  // namespace quill::sockets

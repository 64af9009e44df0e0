#pragma once
// Carries events from the transport's threads to their owner on the main thread.
//
// Producers Push from any thread; the first event after a delivery posts one drain into
// the World's MainThreadQueue, so every event reaches its handler at the first step of the
// next frame (the queue drain, before Start and the updates), in the order pushed. After
// Detach (the owner closed or is being destroyed) nothing more is delivered: events in
// flight are dropped, and so is everything pushed later.

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/frame/MainThreadQueue.h"
#include "engine/runtime/Log.h"

namespace quill::transport {

template <class Event>
class EventChannel : public std::enable_shared_from_this<EventChannel<Event>> {
 public:
  using Handler = std::function<void(Event&)>;

  EventChannel(engine::MainThreadQueue& queue, Handler handler)
      : queue_(&queue), handler_(std::move(handler)) {}

  // Any thread.
  void Push(Event event) {
    std::lock_guard lock(mutex_);
    if (queue_ == nullptr) return;
    pending_.push_back(std::move(event));
    if (!drainPosted_) {
      drainPosted_ = true;
      queue_->Post([self = this->shared_from_this()] { self->Drain(); });
    }
  }

  // Main thread. Safe from inside the handler.
  void Detach() {
    std::vector<Event> dropped;
    {
      std::lock_guard lock(mutex_);
      queue_ = nullptr;
      dropped.swap(pending_);
    }
    detached_ = true;
    if (!draining_) Handler().swap(handler_);
  }

  bool detached() const noexcept { return detached_; }

 private:
  // Main thread.
  void Drain() {
    std::vector<Event> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(pending_);
      drainPosted_ = false;
    }
    draining_ = true;
    for (Event& event : batch) {
      if (detached_) break;
      // A handler that throws (a script error in a callback) costs its own event only;
      // the rest of the batch is still delivered.
      try {
        handler_(event);
      } catch (const std::exception& e) {
        engine::LogError(std::string("Exception in a transport event handler: ") + e.what());
      }
    }
    draining_ = false;
    if (detached_) Handler().swap(handler_);
  }

  std::mutex mutex_;
  engine::MainThreadQueue* queue_;  // guarded; null once detached
  std::vector<Event> pending_;      // guarded
  bool drainPosted_ = false;        // guarded
  // Main thread only.
  Handler handler_;
  bool detached_ = false;
  bool draining_ = false;
};

}  // namespace quill::transport

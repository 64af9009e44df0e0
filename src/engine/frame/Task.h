#pragma once
// Frame-stepped tasks: C++20 coroutines owned by a component and resumed by the frame
// loop. A task function returns Task and suspends with co_await on one of the waits
// below; Component::StartTask runs it at once up to its first wait.
//
//   Task Blink(Light* light) {
//     for (;;) { light->Toggle(); co_await WaitForSeconds(0.5); }
//   }
//   component->StartTask(Blink(light));
//
// The frame loop resumes tasks waiting for frames, seconds or a condition after Update,
// and those waiting for the end of the frame after LateUpdate and deferred destruction.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>

namespace quill::engine {

// What a suspended task waits for; read by the TaskScheduler.
struct TaskWait {
  enum class Kind { Frames, Seconds, SecondsRealtime, Until, EndOfFrame };
  Kind kind = Kind::Frames;
  double amount = 1;  // frames or seconds
  std::function<bool()> predicate;
};

class Task {
 public:
  struct promise_type {
    TaskWait wait;
    std::exception_ptr error;

    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    // Suspended at the start so that StartTask decides when the body first runs.
    std::suspend_always initial_suspend() noexcept { return {}; }
    // Suspended at the end so the scheduler sees done() and the error, then destroys it.
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Task& operator=(Task&& other) noexcept;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // A Task never handed to StartTask dies with its coroutine frame.
  ~Task();

  // The scheduler takes the coroutine frame over.
  Handle Release() noexcept {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

 private:
  explicit Task(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Names a started task; stale handles are harmless (StopTask of a finished task does nothing).
struct TaskHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(TaskHandle a, TaskHandle b) { return a.id == b.id; }
};

// The common part of the waits: suspend and leave the wait in the promise.
struct TaskAwaitable {
  TaskWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};

// "yield null": resume in the next frame.
struct NextFrame : TaskAwaitable {
  NextFrame() : TaskAwaitable{{TaskWait::Kind::Frames, 1, {}}} {}
};
// Resume after this many frames (1 is the next frame).
struct WaitFrames : TaskAwaitable {
  explicit WaitFrames(int frames)
      : TaskAwaitable{{TaskWait::Kind::Frames, static_cast<double>(frames), {}}} {}
};
// Resume at the end of this frame (the next one's if the end of this one has passed).
struct WaitForEndOfFrame : TaskAwaitable {
  WaitForEndOfFrame() : TaskAwaitable{{TaskWait::Kind::EndOfFrame, 0, {}}} {}
};
// Scaled game time: pauses with timeScale 0.
struct WaitForSeconds : TaskAwaitable {
  explicit WaitForSeconds(double seconds) : TaskAwaitable{{TaskWait::Kind::Seconds, seconds, {}}} {}
};
struct WaitForSecondsRealtime : TaskAwaitable {
  explicit WaitForSecondsRealtime(double seconds)
      : TaskAwaitable{{TaskWait::Kind::SecondsRealtime, seconds, {}}} {}
};
// Checked once per frame from the next frame on.
struct WaitUntil : TaskAwaitable {
  explicit WaitUntil(std::function<bool()> predicate)
      : TaskAwaitable{{TaskWait::Kind::Until, 0, std::move(predicate)}} {}
};

}  // namespace quill::engine

#pragma once
// The host context of one client: the scene and the table of its objects, the frame
// loop and its clock, time, the log, the services (owned singletons), tasks, the main-thread queue,
// screen and application facts and the frame buffer. Building a World makes it current; destroying
// it restores the previous one and destroys every object and service it made, so a test
// builds a fresh World on the stack and leaves nothing behind.
//
// Main thread only, except PostMessage, RequestQuit and mainThreadQueue().Post.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/frame/Clock.h"
#include "engine/frame/FrameLoop.h"
#include "engine/frame/MainThreadQueue.h"
#include "engine/frame/TaskScheduler.h"
#include "engine/frame/Time.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/FrameBuffer.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Screen.h"
#include "engine/runtime/Services.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace quill::engine {

class World {
 public:
  // A ManualClock of 1/60 s unless another clock is given.
  World();
  explicit World(std::unique_ptr<Clock> clock);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The live World; throws std::logic_error when there is none.
  static World& Current();
  static World* CurrentOrNull() noexcept;

  Log& log() noexcept { return log_; }
  ObjectTable& objects() noexcept { return objects_; }
  Scene& scene() noexcept { return scene_; }
  FrameLoop& loop() noexcept { return loop_; }
  TaskScheduler& tasks() noexcept { return tasks_; }
  Services& services() noexcept { return services_; }
  MainThreadQueue& mainThreadQueue() noexcept { return queue_; }
  Time& time() noexcept { return time_; }
  const Time& time() const noexcept { return time_; }
  Clock& clock() noexcept { return *clock_; }
  void SetClock(std::unique_ptr<Clock> clock);
  Screen& screen() noexcept { return screen_; }
  const Screen& screen() const noexcept { return screen_; }
  // Also resizes the frame buffer.
  void SetScreenSize(int width, int height);
  FrameBuffer& frameBuffer() noexcept { return frameBuffer_; }
  Application& application() noexcept { return application_; }
  const Application& application() const noexcept { return application_; }

  // Application events. Focus and pause go to every active, enabled component.
  void SetFocus(bool hasFocus);
  void SetPause(bool paused);
  // Thread- and signal-safe: the frame loop ends after the current frame.
  void RequestQuit() noexcept { quitRequested_.store(true); }
  bool quitRequested() const noexcept { return quitRequested_.load(); }
  // OnApplicationQuit on every awoken component in scene order, once per World.
  // FrameLoop::Run calls it when it ends on a quit request.
  void DispatchApplicationQuit();

  // Thread-safe: delivered at the start of the next frame to every component of the
  // active object objectName that handles methodName; dropped with a warning otherwise.
  void PostMessage(std::string objectName, std::string methodName, std::string text);
  // Main thread, now. Returns whether a handler ran.
  bool DeliverMessage(std::string_view objectName, std::string_view methodName,
                      const std::string& text);

  bool isMainThread() const noexcept { return std::this_thread::get_id() == mainThread_; }
  bool isTearingDown() const noexcept { return tearingDown_; }

 private:
  friend class GameObject;
  friend class FrameLoop;
  friend void Destroy(Object* object);

  void ScheduleDestroy(Object* object);
  void RunDeferredDestroy();
  void TearDown();
  // Calls `hook` (named `hookName` in error reports) on every component that `wanted`
  // accepts, object by object in scene order (active objects only if `activeOnly`). A
  // hook may destroy anything: what is gone by its turn is skipped.
  void CallOnComponents(bool activeOnly, bool (*wanted)(const Component&),
                        std::string_view hookName, const std::function<void(Component&)>& hook);

  World* previous_;
  std::thread::id mainThread_;
  // Declared first so that it outlives everything that may log while being destroyed.
  Log log_;
  // Before everything that makes objects, so that it outlives them all.
  ObjectTable objects_;
  Time time_;
  Screen screen_;
  Application application_;
  std::unique_ptr<Clock> clock_;
  FrameBuffer frameBuffer_;
  MainThreadQueue queue_;
  Services services_;
  TaskScheduler tasks_;
  FrameLoop loop_;
  Scene scene_;
  std::vector<ObjectId> destroyQueue_;
  std::atomic<bool> quitRequested_{false};
  bool quitDispatched_ = false;
  bool tearingDown_ = false;
};

// The first component of type T on an active object of the current scene.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return World::Current().scene().FindObjectOfType<T>(includeInactive);
}

}  // namespace quill::engine

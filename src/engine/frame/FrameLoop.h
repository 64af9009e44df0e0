#pragma once
// One frame, in this order:
//   1. the MainThreadQueue: posted closures and queued messages;   hooks FrameStart
//   2. Start of components enabled since the last frame
//   3. FixedUpdate as often as the accumulated scaled time asks (hooks BeforeFixedUpdate
//      before each step)
//   4. hooks BeforeUpdate, Update, hooks AfterUpdate
//   5. tasks waiting for frames, seconds or a condition
//   6. hooks BeforeLateUpdate, LateUpdate, hooks AfterLateUpdate
//   7. deferred destruction
//   8. tasks waiting for the end of the frame, hooks EndOfFrame
//   9. deferred destruction of what step 8 destroyed
// Destruction comes before the end-of-frame tasks (as objects are gone before the
// engine renders), so a task that waits for the end of the frame sees the objects
// destroyed in that frame already gone.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/frame/CallbackList.h"

namespace quill::engine {

class Component;
class World;

enum class FramePhase {
  FrameStart,
  BeforeFixedUpdate,
  BeforeUpdate,
  AfterUpdate,
  BeforeLateUpdate,
  AfterLateUpdate,
  EndOfFrame,
};

class FrameLoop {
 public:
  using HookId = std::uint64_t;

  explicit FrameLoop(World& world);
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // A Step from inside a frame is refused with an error line: the phase lists are
  // being walked.
  void Step();
  bool inFrame() const noexcept { return inFrame_; }
  // Runs until quit is requested (then OnApplicationQuit runs) or maxFrames frames have
  // run (maxFrames < 0: no limit). Returns the number of frames run.
  std::int64_t Run(std::int64_t maxFrames = -1);

  // Code of other layers that must run at a fixed point of every frame without being a
  // component. Exceptions are logged like those of components.
  HookId AddHook(FramePhase phase, std::string name, std::function<void()> hook);
  void RemoveHook(HookId id);

  // How many components each phase calls (tests, diagnostics).
  std::size_t updateCount() const { return update_.liveCount(); }
  std::size_t pendingStartCount() const { return pendingStart_.liveCount(); }

 private:
  friend class Component;
  friend class World;

  struct Hook {
    HookId id;
    FramePhase phase;
    std::string name;
    std::function<void()> run;
  };

  void OnComponentLive(Component& component);
  void Forget(Component& component);
  void JoinUpdateLists(Component& component);
  void AdvanceTime();
  void DrainMainThreadQueue();
  void RunStarts();
  void RunFixedSteps();
  template <class Call>
  void RunList(CallbackList& list, std::uint8_t hookBit, const char* hookName, Call call);
  void RunHooks(FramePhase phase);
  void CompactLists();
  void Clear();

  World& world_;
  CallbackList pendingStart_;
  CallbackList fixed_;
  CallbackList update_;
  CallbackList late_;
  std::vector<Hook> hooks_;
  HookId nextHookId_ = 1;
  double fixedAccumulator_ = 0;
  bool inFrame_ = false;
};

}  // namespace quill::engine

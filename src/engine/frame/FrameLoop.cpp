#include "engine/frame/FrameLoop.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/World.h"
#include "engine/scene/Component.h"

namespace quill::engine {

namespace {
constexpr double kMinFixedDeltaTime = 1e-4;
}  // namespace

FrameLoop::FrameLoop(World& world)
    : world_(world),
      pendingStart_(Component::kPendingStart),
      fixed_(Component::kFixedSlot),
      update_(Component::kUpdateSlot),
      late_(Component::kLateSlot) {}

void FrameLoop::Step() {
  if (inFrame_) {
    world_.log().Error("FrameLoop::Step called from inside a frame; ignored");
    return;
  }
  inFrame_ = true;
  struct EndFrame {
    bool& flag;
    ~EndFrame() { flag = false; }
  } endFrame{inFrame_};
  AdvanceTime();
  DrainMainThreadQueue();
  RunHooks(FramePhase::FrameStart);
  RunStarts();
  RunFixedSteps();
  RunHooks(FramePhase::BeforeUpdate);
  RunList(update_, Component::kUpdate, "Update", [](Component* c) { c->Update(); });
  RunHooks(FramePhase::AfterUpdate);
  world_.tasks().ResumeFrameWaits();
  RunHooks(FramePhase::BeforeLateUpdate);
  RunList(late_, Component::kLateUpdate, "LateUpdate", [](Component* c) { c->LateUpdate(); });
  RunHooks(FramePhase::AfterLateUpdate);
  world_.RunDeferredDestroy();
  world_.tasks().ResumeEndOfFrame();
  RunHooks(FramePhase::EndOfFrame);
  world_.RunDeferredDestroy();
  CompactLists();
}

std::int64_t FrameLoop::Run(std::int64_t maxFrames) {
  std::int64_t frames = 0;
  while (!world_.quitRequested() && (maxFrames < 0 || frames < maxFrames)) {
    Step();
    ++frames;
  }
  if (world_.quitRequested()) world_.DispatchApplicationQuit();
  return frames;
}

void FrameLoop::AdvanceTime() {
  Time& t = world_.time();
  double raw = std::max(0.0, world_.clock().BeginFrame(world_.application().targetFrameRate));
  ++t.frameCount;
  t.unscaledDeltaTime = raw;
  t.unscaledTime += raw;
  // Scripts can set timeScale; a negative or NaN scale must not poison time for good.
  const double scale = std::isfinite(t.timeScale) && t.timeScale > 0 ? t.timeScale : 0;
  t.deltaTime = std::min(raw, t.maximumDeltaTime) * scale;
  t.time += t.deltaTime;
  t.realtimeSinceStartup = world_.clock().Now();
}

void FrameLoop::DrainMainThreadQueue() {
  for (auto& work : world_.mainThreadQueue().TakeAll()) {
    try {
      work();
    } catch (const std::exception& e) {
      world_.log().Error(std::string("Exception in posted work: ") + e.what());
    } catch (...) {
      world_.log().Error("Exception in posted work: unknown exception");
    }
  }
}

void FrameLoop::RunStarts() {
  // Components enabled by a Start wait for the next frame.
  const std::size_t count = pendingStart_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = pendingStart_.at(i);
    if (!c) continue;
    pendingStart_.Remove(*c);
    c->started_ = true;
    ObjectId id = c->Id();
    CallGuarded(*c, "Start", [c] { c->Start(); });
    if (Object::Find(id) == c && c->live_) JoinUpdateLists(*c);
  }
  pendingStart_.Compact();
}

// The fixed step follows scaled time: every fixedDeltaTime of accumulated frame time is
// one FixedUpdate, and the remainder carries over to the next frame. Inside the step
// deltaTime reads fixedDeltaTime and time reads fixedTime.
void FrameLoop::RunFixedSteps() {
  Time& t = world_.time();
  if (!(t.fixedDeltaTime > 0)) return;
  // A tiny step would mean millions of calls per frame; the engine's floor is 0.1 ms.
  t.fixedDeltaTime = std::max(t.fixedDeltaTime, kMinFixedDeltaTime);
  fixedAccumulator_ += t.deltaTime;
  // Frame times such as 1/60 do not add up exactly in binary; a step that is due up to
  // rounding error is due.
  const double slack = 1e-9;
  if (fixedAccumulator_ + slack < t.fixedDeltaTime) return;
  const double frameDelta = t.deltaTime;
  const double frameTime = t.time;
  t.inFixedTimeStep = true;
  while (fixedAccumulator_ + slack >= t.fixedDeltaTime) {
    fixedAccumulator_ -= t.fixedDeltaTime;
    t.fixedTime += t.fixedDeltaTime;
    t.deltaTime = t.fixedDeltaTime;
    t.time = t.fixedTime;
    RunHooks(FramePhase::BeforeFixedUpdate);
    RunList(fixed_, Component::kFixedUpdate, "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
  }
  t.inFixedTimeStep = false;
  t.deltaTime = frameDelta;
  t.time = frameTime;
}

// Calls one hook on every member that was in the list when the phase began. A member
// whose class turns out not to override the hook leaves the list for good.
template <class Call>
void FrameLoop::RunList(CallbackList& list, std::uint8_t hookBit, const char* hookName, Call call) {
  const std::size_t count = list.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = list.at(i);
    if (!c) continue;
    const ObjectId id = c->Id();  // the call may destroy c
    try {
      call(c);
    } catch (const std::exception& e) {
      ReportComponentException(id, hookName, e.what());
    } catch (...) {
      ReportComponentException(id, hookName, "unknown exception");
    }
    // Still at i means still alive: slots are not reused before Compact.
    if (Component::hookFoundMissing_) {
      Component::hookFoundMissing_ = false;
      if (list.at(i) == c && (c->missingHooks_ & hookBit)) list.Remove(*c);
    }
  }
}

void FrameLoop::RunHooks(FramePhase phase) {
  if (hooks_.empty()) return;
  const std::size_t count = hooks_.size();
  for (std::size_t i = 0; i < count && i < hooks_.size(); ++i) {
    if (hooks_[i].phase != phase || !hooks_[i].run) continue;
    std::function<void()> run = hooks_[i].run;  // the hook may remove itself
    try {
      run();
    } catch (const std::exception& e) {
      world_.log().Error("Exception in frame hook " + hooks_[i].name + ": " + e.what());
    } catch (...) {
      world_.log().Error("Exception in frame hook " + hooks_[i].name + ": unknown exception");
    }
  }
}

FrameLoop::HookId FrameLoop::AddHook(FramePhase phase, std::string name,
                                     std::function<void()> hook) {
  HookId id = nextHookId_++;
  hooks_.push_back({id, phase, std::move(name), std::move(hook)});
  return id;
}

void FrameLoop::RemoveHook(HookId id) {
  // Cleared now, erased between frames: RunHooks may be walking the vector.
  for (Hook& h : hooks_) {
    if (h.id == id) h.run = nullptr;
  }
}

void FrameLoop::CompactLists() {
  fixed_.Compact();
  update_.Compact();
  late_.Compact();
  pendingStart_.Compact();
  std::erase_if(hooks_, [](const Hook& h) { return !h.run; });
}

void FrameLoop::OnComponentLive(Component& c) {
  if (!c.wantsFrameCallbacks_) return;
  if (!c.started_) {
    pendingStart_.Add(c);
  } else {
    JoinUpdateLists(c);
  }
}

void FrameLoop::JoinUpdateLists(Component& c) {
  if (!(c.missingHooks_ & Component::kFixedUpdate)) fixed_.Add(c);
  if (!(c.missingHooks_ & Component::kUpdate)) update_.Add(c);
  if (!(c.missingHooks_ & Component::kLateUpdate)) late_.Add(c);
}

void FrameLoop::Forget(Component& c) {
  pendingStart_.Remove(c);
  fixed_.Remove(c);
  update_.Remove(c);
  late_.Remove(c);
}

void FrameLoop::Clear() {
  pendingStart_.Clear();
  fixed_.Clear();
  update_.Clear();
  late_.Clear();
  hooks_.clear();
}

}  // namespace quill::engine

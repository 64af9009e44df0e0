#pragma once
// A part of a scene object with the engine's lifecycle. Hooks run in this order:
//   Awake      once, when the object is first active in the hierarchy (inside AddComponent
//              or Instantiate when it already is), whether or not the component is enabled
//   OnEnable   each time it becomes active and enabled
//   Start      once, at the next frame step, before its first FixedUpdate/Update; only
//              when enabled
//   FixedUpdate, Update, LateUpdate   every frame while active and enabled
//   OnDisable  each time it stops being active and enabled (also before destruction)
//   OnDestroy  once, when destroyed, if Awake ran
// An exception thrown by a hook is logged with the object's name and the loop goes on.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/frame/Task.h"
#include "engine/scene/Object.h"

// Inside a component class: gives it an explicit type name (used by templates, the
// registry and ComponentSingletion to name objects). Leaves the access at public.
#define QUILL_COMPONENT(Type)                          \
 public:                                               \
  using QuillComponentSelf = Type;                     \
  static constexpr std::string_view kTypeName = #Type; \
  std::string TypeName() const override {              \
    return std::string(kTypeName);                     \
  }

namespace quill::engine {

class GameObject;
class Transform;
class World;

class Component : public Object {
 public:
  ~Component() override;

  GameObject* gameObject() const noexcept { return gameObject_; }
  Transform* transform() const;
  World& world() const;
  // The owning object's name.
  const std::string& name() const;
  // The registered type name; without QUILL_COMPONENT, the class name without namespaces.
  virtual std::string TypeName() const;

  // Plain components are always enabled; Behaviour can be switched.
  bool enabled() const noexcept { return enabled_; }
  bool isActiveAndEnabled() const;
  bool isBeingDestroyed() const noexcept { return destroying_; }
  bool awakeCalled() const noexcept { return awoken_; }
  bool startCalled() const noexcept { return started_; }

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // A component pays only for the update hooks its class overrides: AddComponent<T> and
  // the registry see that from T's declarations. For a component added through a
  // Component pointer, the base versions note at their first call that they were not
  // overridden (so an override that calls a base class's version explicitly should
  // not be added that way).
  virtual void FixedUpdate();
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool hasFocus) { (void)hasFocus; }
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationQuit() {}
  // Around Transform::SetParent of the component's own object (a UI rectangle keeps its
  // place in the new parent's rectangle with them).
  virtual void OnBeforeTransformParentChanged() {}
  virtual void OnTransformParentChanged(bool worldPositionStays) { (void)worldPositionStays; }

  // Template field values (a JSON object). ReadFields gets what a template or a copy
  // supplies; WriteFields returns what a copy must carry over.
  virtual void ReadFields(const nlohmann::json& fields);
  virtual nlohmann::json WriteFields() const;  // by default an empty object
  // Names a template may give besides those WriteFields writes (a reference read once and
  // resolved later, say): a template field that is neither is reported as unknown.
  virtual std::vector<std::string> ExtraFieldNames() const { return {}; }

  // Messages by method name (World::PostMessage). A handler is usually registered in
  // the constructor.
  using MessageHandler = std::function<void(const std::string& text)>;
  void RegisterMessageHandler(std::string method, MessageHandler handler);
  bool HasMessageHandler(std::string_view method) const;
  // Runs the handler; false when there is none. Exceptions propagate to the caller.
  bool InvokeMessage(std::string_view method, const std::string& text);

  // Tasks: refused (with a warning) unless the component is active and enabled; stopped
  // when it is disabled or destroyed.
  TaskHandle StartTask(Task task);
  // step() runs at once and then once per frame (after Update) until it returns false.
  TaskHandle StartStepper(std::function<bool()> step);
  void StopTask(TaskHandle handle);
  void StopAllTasks();

  // Bits a subsystem keeps about this component's class (the event system: which handler
  // interfaces it implements), so that it asks the type system once per component, not
  // once per event. A class never changes, so the bits never go stale; 0 means unknown.
  std::uint32_t classTraits() const noexcept { return classTraits_; }
  void SetClassTraits(std::uint32_t bits) const noexcept { classTraits_ = bits; }

  // Records which update hooks T overrides, from T's declarations. Called by
  // AddComponent<T> and the registry.
  template <class T>
  void DeclareHooksOf() noexcept {
    std::uint8_t missing = 0;
    if constexpr (requires { &T::FixedUpdate; }) {
      if constexpr (std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>)
        missing |= kFixedUpdate;
    }
    if constexpr (requires { &T::Update; }) {
      if constexpr (std::is_same_v<decltype(&T::Update), void (Component::*)()>) missing |= kUpdate;
    }
    if constexpr (requires { &T::LateUpdate; }) {
      if constexpr (std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>)
        missing |= kLateUpdate;
    }
    missingHooks_ = missing;
    hooksDeclared_ = true;
  }

 protected:
  Component() = default;
  void SetEnabledInternal(bool value);

 private:
  friend class GameObject;
  friend class FrameLoop;
  friend class CallbackList;
  friend class TaskScheduler;
  friend class Transform;
  friend class World;
  friend class TemplateInstantiator;

  enum HookBit : std::uint8_t { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4 };
  enum Slot { kPendingStart = 0, kFixedSlot = 1, kUpdateSlot = 2, kLateSlot = 3, kSlotCount = 4 };

  // Called by GameObject as the object's state changes.
  void RunActivate();
  void RunDeactivate();
  void RunDestroyHooks();
  void MarkMissing(std::uint8_t hook);

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool destroying_ = false;
  bool destroyHookCalled_ = false;
  bool pendingDestroy_ = false;
  bool wantsFrameCallbacks_ = true;
  bool hooksDeclared_ = false;
  std::uint8_t missingHooks_ = 0;
  // Set when a base hook ran and marked its class as not overriding it: the frame loop
  // looks at the component after its call only then, so a frame over many components
  // touches each one once (main thread only, as every World is).
  static inline bool hookFoundMissing_ = false;
  std::int32_t slots_[kSlotCount] = {-1, -1, -1, -1};
  std::uint32_t taskCount_ = 0;
  mutable std::uint32_t classTraits_ = 0;
  std::vector<std::pair<std::string, MessageHandler>> messageHandlers_;
};

// Runs one hook of a component, logging what it throws: Exception in Update of "Player" (Mover):
// text
void ReportComponentException(ObjectId component, std::string_view hook, std::string_view what);
template <class F>
void CallGuarded(Component& component, std::string_view hook, F&& call) {
  ObjectId id = component.Id();
  try {
    call();
  } catch (const std::exception& e) {
    ReportComponentException(id, hook, e.what());
  } catch (...) {
    ReportComponentException(id, hook, "unknown exception");
  }
}

// The type name of a component class: its QUILL_COMPONENT name, else the demangled class
// name without namespaces.
std::string DemangledTypeName(const std::type_info& type);
template <class T>
std::string ComponentTypeName() {
  if constexpr (requires { typename T::QuillComponentSelf; }) {
    if constexpr (std::is_same_v<typename T::QuillComponentSelf, T>)
      return std::string(T::kTypeName);
  }
  return DemangledTypeName(typeid(T));
}

}  // namespace quill::engine

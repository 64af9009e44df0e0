#include "engine/scene/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace quill::engine {

Component::~Component() {
  // Normally already done by the destruction hooks; this covers objects removed
  // without hooks (a World torn down while hooks kept recreating objects).
  if (gameObject_) {
    World& w = gameObject_->world();
    w.loop().Forget(*this);
    if (taskCount_ > 0) w.tasks().StopAllOf(*this);
  }
}

Transform* Component::transform() const {
  return gameObject_ ? gameObject_->transform() : nullptr;
}

World& Component::world() const {
  return gameObject_ ? gameObject_->world() : World::Current();
}

const std::string& Component::name() const {
  static const std::string kDetached;  // constant: a component not yet on an object
  return gameObject_ ? gameObject_->name() : kDetached;
}

std::string Component::TypeName() const {
  return DemangledTypeName(typeid(*this));
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroying_ && gameObject_ && gameObject_->activeInHierarchy();
}

// Only when the class was not seen: a declared class's base call is a real call.
void Component::FixedUpdate() {
  if (!hooksDeclared_) MarkMissing(kFixedUpdate);
}
void Component::Update() {
  if (!hooksDeclared_) MarkMissing(kUpdate);
}
void Component::LateUpdate() {
  if (!hooksDeclared_) MarkMissing(kLateUpdate);
}

void Component::MarkMissing(std::uint8_t hook) {
  missingHooks_ |= hook;
  hookFoundMissing_ = true;
}

void Component::SetEnabledInternal(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (!gameObject_ || destroying_) return;
  if (value) {
    if (gameObject_->activeInHierarchy()) RunActivate();
  } else {
    RunDeactivate();
  }
}

void Component::RunActivate() {
  if (destroying_ || !gameObject_ || !gameObject_->activeInHierarchy()) return;
  Handle<Component> self(this);
  if (!awoken_) {
    awoken_ = true;
    CallGuarded(*this, "Awake", [this] { Awake(); });
    if (!self) return;
  }
  if (enabled_ && !live_ && !destroying_ && gameObject_->activeInHierarchy()) {
    live_ = true;
    CallGuarded(*this, "OnEnable", [this] { OnEnable(); });
    if (!self) return;
    // OnEnable may have switched it off again.
    if (live_) world().loop().OnComponentLive(*this);
  }
}

void Component::RunDeactivate() {
  if (!live_) return;
  live_ = false;
  World& w = world();
  w.loop().Forget(*this);
  StopAllTasks();
  CallGuarded(*this, "OnDisable", [this] { OnDisable(); });
}

void Component::RunDestroyHooks() {
  Handle<Component> self(this);
  RunDeactivate();
  if (!self) return;
  if (awoken_ && !destroyHookCalled_) {
    destroyHookCalled_ = true;
    CallGuarded(*this, "OnDestroy", [this] { OnDestroy(); });
    if (!self) return;
  }
  StopAllTasks();
}

void Component::RegisterMessageHandler(std::string method, MessageHandler handler) {
  for (auto& entry : messageHandlers_) {
    if (entry.first == method) {
      entry.second = std::move(handler);
      return;
    }
  }
  messageHandlers_.emplace_back(std::move(method), std::move(handler));
}

bool Component::HasMessageHandler(std::string_view method) const {
  for (const auto& entry : messageHandlers_) {
    if (entry.first == method && entry.second) return true;
  }
  return false;
}

bool Component::InvokeMessage(std::string_view method, const std::string& text) {
  for (const auto& entry : messageHandlers_) {
    if (entry.first == method && entry.second) {
      MessageHandler handler = entry.second;  // the handler may replace itself
      handler(text);
      return true;
    }
  }
  return false;
}

TaskHandle Component::StartTask(Task task) {
  if (!isActiveAndEnabled()) {
    LogWarning("Task not started: \"" + name() + "\" (" + TypeName() +
               ") is not active and enabled");
    return {};
  }
  return world().tasks().Start(*this, std::move(task));
}

namespace {
Task StepEachFrame(std::function<bool()> step) {
  while (step()) co_await NextFrame();
}
}  // namespace

TaskHandle Component::StartStepper(std::function<bool()> step) {
  return StartTask(StepEachFrame(std::move(step)));
}

void Component::StopTask(TaskHandle handle) {
  if (gameObject_) world().tasks().Stop(handle);
}

void Component::StopAllTasks() {
  if (taskCount_ > 0 && gameObject_) world().tasks().StopAllOf(*this);
}

void ReportComponentException(ObjectId component, std::string_view hook, std::string_view what) {
  std::string line = "Exception in " + std::string(hook) + " of ";
  if (auto* c = dynamic_cast<Component*>(Object::Find(component))) {
    line += "\"" + c->name() + "\" (" + c->TypeName() + ")";
  } else {
    line += "a destroyed component";
  }
  line += ": ";
  line += what;
  LogError(line);
}

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Without namespaces, and without template arguments' namespaces mattering.
  std::size_t cut = name.find('<');
  std::size_t colon = name.rfind("::", cut == std::string::npos ? std::string::npos : cut);
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void Component::ReadFields(const nlohmann::json& fields) {
  (void)fields;
}

nlohmann::json Component::WriteFields() const {
  return nlohmann::json::object();
}

}  // namespace quill::engine

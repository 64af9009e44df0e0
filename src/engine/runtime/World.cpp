#include "engine/runtime/World.h"

#include <stdexcept>

#include "engine/frame/ManualClock.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace quill::engine {
namespace {
// The World being run. Not a function-local static: it is set and restored by World's
// constructor and destructor only.
World* g_current = nullptr;
}  // namespace

World::World() : World(std::make_unique<ManualClock>()) {}

World::World(std::unique_ptr<Clock> clock)
    : previous_(g_current),
      mainThread_(std::this_thread::get_id()),
      clock_(std::move(clock)),
      frameBuffer_(screen_.width, screen_.height),
      tasks_(*this),
      loop_(*this) {
  if (!clock_) clock_ = std::make_unique<ManualClock>();
  g_current = this;
}

World::~World() {
  TearDown();
  g_current = previous_;
}

World& World::Current() {
  if (!g_current)
    throw std::logic_error("no engine World exists (build one before using the engine)");
  return *g_current;
}

World* World::CurrentOrNull() noexcept {
  return g_current;
}

void World::SetClock(std::unique_ptr<Clock> clock) {
  if (clock) clock_ = std::move(clock);
}

void World::SetScreenSize(int width, int height) {
  screen_.width = width;
  screen_.height = height;
  frameBuffer_.Resize(width, height);
}

// Scene objects go first (their OnDisable/OnDestroy may still use services), then tasks
// and queued work, then services newest first. A service's destructor may make objects
// or services again, so this repeats until nothing is left.
void World::TearDown() {
  tearingDown_ = true;
  for (int pass = 0; pass < 4; ++pass) {
    for (int sweep = 0; sweep < 8 && scene_.rootCount() > 0; ++sweep) {
      for (const Handle<GameObject>& root : scene_.AllObjects(false)) {
        if (GameObject* o = root.Get(); o && !o->parent() && !o->destroying_) DestroyImmediate(o);
      }
    }
    destroyQueue_.clear();
    tasks_.DestroyAll();
    queue_.Clear();
    services_.DestroyAll();
    if (scene_.rootCount() == 0 && services_.Count() == 0) break;
  }
  // Whatever hooks keep recreating is removed without further hooks.
  scene_.roots_.clear();
  tasks_.DestroyAll();
  loop_.Clear();
}

void World::CallOnComponents(bool activeOnly, bool (*wanted)(const Component&),
                             std::string_view hookName,
                             const std::function<void(Component&)>& hook) {
  for (const Handle<GameObject>& object : scene_.AllObjects(activeOnly)) {
    for (std::size_t i = 0; object && i < object->componentCount(); ++i) {
      Component* c = object->GetComponentAt(i);
      if (c && wanted(*c)) CallGuarded(*c, hookName, [&] { hook(*c); });
    }
  }
}

void World::SetFocus(bool hasFocus) {
  application_.isFocused = hasFocus;
  CallOnComponents(
      true, [](const Component& c) { return c.isActiveAndEnabled(); }, "OnApplicationFocus",
      [&](Component& c) { c.OnApplicationFocus(hasFocus); });
}

void World::SetPause(bool paused) {
  application_.isPaused = paused;
  CallOnComponents(
      true, [](const Component& c) { return c.isActiveAndEnabled(); }, "OnApplicationPause",
      [&](Component& c) { c.OnApplicationPause(paused); });
}

void World::DispatchApplicationQuit() {
  if (quitDispatched_) return;
  quitDispatched_ = true;
  CallOnComponents(
      false, [](const Component& c) { return c.awakeCalled() && !c.isBeingDestroyed(); },
      "OnApplicationQuit", [](Component& c) { c.OnApplicationQuit(); });
}

void World::PostMessage(std::string objectName, std::string methodName, std::string text) {
  queue_.Post([this, objectName = std::move(objectName), methodName = std::move(methodName),
               text = std::move(text)] { DeliverMessage(objectName, methodName, text); });
}

bool World::DeliverMessage(std::string_view objectName, std::string_view methodName,
                           const std::string& text) {
  GameObject* target = GameObject::Find(objectName);
  if (!target) {
    log_.Warning("Message \"" + std::string(methodName) + "\" dropped: no active object \"" +
                 std::string(objectName) + "\"");
    return false;
  }
  Handle<GameObject> alive(target);
  bool handled = false;
  for (std::size_t i = 0; alive && i < target->componentCount(); ++i) {
    Component* c = target->GetComponentAt(i);
    if (!c || !c->HasMessageHandler(methodName)) continue;
    handled = true;
    CallGuarded(*c, methodName, [&] { c->InvokeMessage(methodName, text); });
  }
  if (!handled) {
    log_.Warning("Message \"" + std::string(methodName) + "\" dropped: object \"" +
                 std::string(objectName) + "\" has no handler for it");
  }
  return handled;
}

void World::ScheduleDestroy(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    if (go->pendingDestroy_ || go->destroying_) return;
    go->pendingDestroy_ = true;
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (c->pendingDestroy_ || c->destroying_) return;
    if (dynamic_cast<Transform*>(c)) {
      log_.Error("Destroy: the Transform of \"" + c->name() +
                 "\" cannot be destroyed; destroy the object instead");
      return;
    }
    c->pendingDestroy_ = true;
  }
  destroyQueue_.push_back(object->Id());
}

void World::RunDeferredDestroy() {
  // OnDestroy may Destroy more; those go in this same pass.
  while (!destroyQueue_.empty()) {
    std::vector<ObjectId> batch;
    batch.swap(destroyQueue_);
    for (ObjectId id : batch) {
      if (Object* object = Object::Find(id)) DestroyImmediate(object);
    }
  }
}

}  // namespace quill::engine

#pragma once
// A singleton that is a component on a scene object:
//   class GameMgr : public engine::Behaviour, public engine::ComponentSingletion<GameMgr> { ... };
// Instance() returns the remembered component while it exists; otherwise the first one
// on an active object of the scene; otherwise it makes an object named after the type
// ("GameMgr") and adds the component, whose Awake runs at once.

#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace quill::engine {

template <class T>
class ComponentSingletion {
 public:
  static T* Instance() {
    World& world = World::Current();
    Remembered& remembered = world.services().Get<Remembered>();
    // While it exists, even in the middle of its own destruction: an OnDestroy that asks
    // for it must not make a second one.
    if (T* known = remembered.component.Get()) return known;
    T* found = world.scene().FindObjectOfType<T>();
    if (!found) {
      GameObject* holder = GameObject::Create(ComponentTypeName<T>());
      found = holder->AddComponent<T>();
    }
    // Awake may already have asked for the instance and been given this same one.
    if (Object::Find(found->Id()) == found) remembered.component = found;
    return remembered.component.Get();
  }
  // Without searching or making.
  static T* InstanceIfExists() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    Remembered* remembered = world->services().Find<Remembered>();
    return remembered ? remembered->component.Get() : nullptr;
  }

 protected:
  ComponentSingletion() = default;
  ~ComponentSingletion() = default;

 private:
  // The remembered instance lives in the World, so it is forgotten with it.
  struct Remembered {
    Handle<T> component;
  };
};

}  // namespace quill::engine

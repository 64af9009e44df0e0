// GameObject as scripts reach it: making, finding, activating and destroying scene objects
// and their components.
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::GameObject;
  // Scripts make objects through GameObject::Create, not a C++ constructor, so a new object enters
  // the scene at once. Component types are passed as strings because scripts have no C++ type to
  // name; an unknown name gives nil from AddComponent, which callers should check before using the
  // result.
  m.Class<GameObject>("GameObject")
      .Doc("an object of the scene; its components give it behaviour")
      .Factory([](const std::string& name) { return GameObject::Create(name); })
      .Doc("a new active object of this name at the scene's root")
      .Property(
          "name", [](GameObject& g) { return g.name(); },
          [](GameObject& g, std::string n) { g.SetName(std::move(n)); })
      .Doc("the object's name (Find looks objects up by it)")
      .Property("activeSelf", &GameObject::activeSelf)
      .Doc("whether the object itself is set active")
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Doc("whether the object and all its parents are active")
      .Property("transform", &GameObject::transform)
      .Doc("the object's place in the scene tree")
      .Method("SetActive", &GameObject::SetActive)
      .Doc("activates or deactivates the object (OnEnable / OnDisable run)")
      .Method("AddComponent",
              [](GameObject& g, const std::string& type) { return g.AddComponentByName(type); })
      .Doc("adds a component by its type name; nil when no such type is known")
      .Method("GetComponent",
              [](GameObject& g, const std::string& type) { return g.GetComponentByTypeName(type); })
      .Doc("the first live component of this type name, or nil")
      .Static("Find", [](const std::string& name) { return GameObject::Find(name); })
      .Doc("the active object of this name or \"a/b/c\" path, or nil")
      .Static("Destroy",
              [](engine::Object* o) {
                // The parameter is the common base Object, so one function serves game objects and
                // components. A null pointer is ignored. Destruction waits for the end of the
                // frame, so code later in the same frame may still meet the object.
                if (o) engine::Destroy(o);
              })
      .Doc("destroys an object or component at the end of the frame")
      .Static("DestroyImmediate",
              [](engine::Object* o) {
                // The object is gone when this returns, so a script must not go on using its
                // reference; IsNil, which looks objects up by id, then gives true.
                if (o) engine::DestroyImmediate(o);
              })
      .Doc("destroys an object or component now");
}

}  // namespace quill::lua

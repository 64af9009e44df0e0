// Component, the base of every component scripts hold.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Component;
  // The name is read-only here because it belongs to the object; scripts rename it through
  // gameObject.name.
  m.Class<Component>("Component")
      .Doc("a part of a game object that gives it data or behaviour")
      .Property("gameObject", &Component::gameObject)
      .Doc("the object this component belongs to")
      .Property("transform", &Component::transform)
      .Doc("the object's transform")
      .Property("name", [](Component& c) { return c.name(); })
      .Doc("the object's name")
      .Method("GetComponent",
              [](Component& c, const std::string& type) {
                // The search runs on the owning object, so it can return this very component when
                // its own type name is asked for.
                return c.gameObject()->GetComponentByTypeName(type);
              })
      .Doc("the first live component of this type name on the same object, or nil");
}

}  // namespace quill::lua

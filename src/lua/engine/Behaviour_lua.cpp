// Behaviour, a component that can be switched on and off.
#include "engine/scene/Behaviour.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Behaviour;
  using engine::Component;
  m.Class<Behaviour, Component>("Behaviour")
      .Doc("a component that can be switched on and off")
      .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
      .Doc("whether the component runs its callbacks")
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled)
      .Doc("enabled, and its object active in the hierarchy");
}

}  // namespace quill::lua

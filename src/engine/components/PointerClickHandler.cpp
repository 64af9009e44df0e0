/*
 * Delivers a click in two passes: it gathers handles to the object's enabled handlers, then calls
 * those still alive and enabled.
 */
#include "engine/components/PointerClickHandler.h"

#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"

namespace quill::engine {

int PointerClickHandler::DispatchClick(GameObject& object) {
  // Handles first: a handler may change the object's components.
  std::vector<Handle<Component>> targets;
  for (Component* c : object.GetComponents<Component>()) {
    if (dynamic_cast<PointerClickHandler*>(c) && c->isActiveAndEnabled()) targets.emplace_back(c);
  }
  int ran = 0;
  for (const Handle<Component>& h : targets) {
    Component* c = h.Get();
    // Checked again because an earlier handler in this loop may have destroyed or disabled this
    // one.
    if (!c || !c->isActiveAndEnabled()) continue;
    CallGuarded(*c, "OnPointerClick",
                [c] { dynamic_cast<PointerClickHandler*>(c)->OnPointerClick(); });
    ++ran;
  }
  return ran;
}

}  // namespace quill::engine

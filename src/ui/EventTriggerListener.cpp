/*
 * Finds the listener on an object, or adds one, so a listener already there is reused with the
 * callbacks set on it.
 */
#include "ui/EventTriggerListener.h"

#include <stdexcept>

#include "engine/scene/GameObject.h"

namespace quill::ui {

EventTriggerListener* EventTriggerListener::Get(engine::GameObject* obj) {
  if (!obj) throw std::invalid_argument("EventTriggerListener.Get: no object");
  if (auto* listener = obj->GetComponent<EventTriggerListener>()) return listener;
  return obj->AddComponent<EventTriggerListener>();
}

}  // namespace quill::ui

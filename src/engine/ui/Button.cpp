/*
 * Pointer clicks and submits both end in Press, which invokes onClick only if the button is
 * interactable at that moment. The event's bindings are read and written next to the Selectable's
 * own fields, and checked on Awake.
 */
#include <nlohmann/json.hpp>

#include "engine//ui/Button.h"

#include "engine/scene/ComponentRegistry.h"

namespace quill::engine::ui {

void Button::Press() {
  if (!IsInteractable()) return;
  onClick_.Invoke(gameObject(), "");
}

void Button::OnPointerClick(PointerEventData& event) {
  (void)event;
  Press();
}

void Button::OnSubmit(BaseEventData& event) {
  (void)event;
  Press();
}

void Button::Awake() {
  Selectable::Awake();
  onClick_.CheckBindings(*gameObject(), "Button");
}

void Button::ReadFields(const nlohmann::json& f) {
  Selectable::ReadFields(f);
  // Without an onClick key the present bindings stay.
  if (auto it = f.find("onClick"); it != f.end()) onClick_.ReadBindings(*it, "onClick");
}

nlohmann::json Button::WriteFields() const {
  nlohmann::json f = Selectable::WriteFields();
  f["onClick"] = onClick_.WriteBindings();
  return f;
}

}  // namespace quill::engine::ui

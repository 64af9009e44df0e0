/*
 * Folds the interactable, pressed and hovered flags into one state and shows it as a tint on the
 * target graphic. Setters and pointer handlers change their flag or value first and then call
 * ApplyState, which works the colour out afresh. The target comes from SetTargetGraphic or is
 * looked up in Awake; until there is one, ApplyState does nothing.
 */
#include "engine/ui/Selectable.h"

#include "engine/runtime/Log.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"

namespace quill::engine::ui {

void Selectable::SetInteractable(bool value) {
  interactable_ = value;
  ApplyState();
}

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled();
}

void Selectable::SetColors(const ColorBlock& value) {
  colors_ = value;
  ApplyState();
}

Graphic* Selectable::targetGraphic() const {
  // The cast relies on target_ being assigned only from a Graphic, as SetTargetGraphic and Awake
  // do.
  return static_cast<Graphic*>(target_.Get());
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
  target_ = graphic;
  ApplyState();
}

// The order sets the priority: disabled beats pressed, and pressed beats hovered. A pressed widget
// the pointer has left stays Pressed until the release, then turns Normal because hovered_ is
// already false.
Selectable::State Selectable::state() const {
  if (!interactable_) return State::Disabled;
  if (pressed_) return State::Pressed;
  if (hovered_) return State::Highlighted;
  return State::Normal;
}

void Selectable::ApplyState() {
  Graphic* graphic = targetGraphic();
  if (!graphic) return;
  switch (state()) {
    case State::Normal:
      graphic->SetTint(colors_.normal);
      break;
    case State::Highlighted:
      graphic->SetTint(colors_.highlighted);
      break;
    case State::Pressed:
      graphic->SetTint(colors_.pressed);
      break;
    case State::Disabled:
      graphic->SetTint(colors_.disabled);
      break;
  }
}

void Selectable::OnPointerDown(PointerEventData& event) {
  (void)event;
  pressed_ = true;
  ApplyState();
}

void Selectable::OnPointerUp(PointerEventData& event) {
  (void)event;
  pressed_ = false;
  ApplyState();
}

void Selectable::OnPointerEnter(PointerEventData& event) {
  (void)event;
  hovered_ = true;
  ApplyState();
}

void Selectable::OnPointerExit(PointerEventData& event) {
  (void)event;
  hovered_ = false;
  ApplyState();
}

// Clears the pointer flags so that a widget disabled in mid-press does not come back as Pressed:
// OnEnable only reapplies whatever state the flags give.
void Selectable::OnDisable() {
  pressed_ = false;
  hovered_ = false;
  ApplyState();
}

void Selectable::Awake() {
  // A target set from code before Awake wins over the template's path.
  if (target_) return;
  GameObject* holder = gameObject();
  if (!targetPath_.empty()) {
    Transform* found = transform()->Find(targetPath_);
    if (!found) {
      LogWarning(TypeName() + " on \"" + name() + "\": no child \"" + targetPath_ +
                 "\" for its target graphic");
      // A named child that is missing leaves the widget without a target; it does not fall back to
      // the graphic on its own object.
      return;
    }
    holder = found->gameObject();
  }
  target_ = holder->GetComponent<Graphic>();
  ApplyState();
}

void Selectable::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "interactable", interactable_);
  // Only the path is kept here; Awake resolves it to a graphic.
  FieldValues::Read(f, "targetGraphic", targetPath_);
  FieldValues::Read(f, "normalColor", colors_.normal);
  FieldValues::Read(f, "highlightedColor", colors_.highlighted);
  FieldValues::Read(f, "pressedColor", colors_.pressed);
  FieldValues::Read(f, "disabledColor", colors_.disabled);
}

nlohmann::json Selectable::WriteFields() const {
  return {{"interactable", interactable_},
          {"targetGraphic", targetPath_},
          {"normalColor", FieldValues::Write(colors_.normal)},
          {"highlightedColor", FieldValues::Write(colors_.highlighted)},
          {"pressedColor", FieldValues::Write(colors_.pressed)},
          {"disabledColor", FieldValues::Write(colors_.disabled)}};
}

}  // namespace quill::engine::ui

#pragma once
// A toggle: each click flips it (a toggle in a group that does not allow switching off
// stays on when clicked on). Its graphic (the check mark, a child path in "graphic")
// shows only while it is on. A change of state runs onValueChanged with the new state.

#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace quill::engine::ui {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
  QUILL_COMPONENT(Toggle)

  bool isOn() const noexcept { return isOn_; }
  // Runs onValueChanged when the state changes.
  void SetIsOn(bool value);
  // Without running onValueChanged.
  void SetIsOnWithoutNotify(bool value);
  ToggleGroup* group() const;
  void SetGroup(ToggleGroup* group);
  UIEvent<bool>& onValueChanged() noexcept { return onValueChanged_; }

  void OnPointerClick(PointerEventData& event) override;
  void OnSubmit(BaseEventData& event) override;

  void Awake() override;
  void OnDestroy() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  void Flip();
  void Set(bool value, bool notify);
  void ShowGraphic();

  bool isOn_ = false;
  std::string graphicPath_;
  std::string groupPath_;
  Handle<Component> graphic_;
  Handle<Component> group_;
  UIEvent<bool> onValueChanged_;
};

}  // namespace quill::engine::ui

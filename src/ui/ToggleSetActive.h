#pragma once
// Shows its object while a toggle's state differs from InvertValue; a template binds a
// toggle's value change to OnToggleChange.

#include "engine/scene/Behaviour.h"

namespace quill::ui {

class ToggleSetActive : public engine::Behaviour {
  QUILL_COMPONENT(ToggleSetActive)
  ToggleSetActive();

  bool InvertValue = false;
  void OnToggleChange(bool isOn);

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
};

}  // namespace quill::ui

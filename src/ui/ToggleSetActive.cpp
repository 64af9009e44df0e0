/*
 * Turns a toggle's text value into showing or hiding its own object.
 */
#include "ui/ToggleSetActive.h"

#include <nlohmann/json.hpp>

#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"

namespace quill::ui {

ToggleSetActive::ToggleSetActive() {
  RegisterMessageHandler("OnToggleChange",
                         [this](const std::string& value) { OnToggleChange(value == "true"); });
}

// The inequality acts as an exclusive or: with InvertValue true, on gives true != true, so the
// object hides, and off shows it.
void ToggleSetActive::OnToggleChange(bool isOn) {
  gameObject()->SetActive(isOn != InvertValue);
}

void ToggleSetActive::ReadFields(const nlohmann::json& f) {
  engine::FieldValues::Read(f, "InvertValue", InvertValue);
}

nlohmann::json ToggleSetActive::WriteFields() const {
  return {{"InvertValue", InvertValue}};
}

}  // namespace quill::ui

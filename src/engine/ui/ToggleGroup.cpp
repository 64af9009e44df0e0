/*
 * Holds handles to its toggles and, when one reports itself on, switches the others off through
 * SetIsOn, so their listeners run too. Switching off does not report back to the group, which ends
 * the exchange.
 */
#include "engine/ui/ToggleGroup.h"

#include <algorithm>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/ui/Toggle.h"

namespace quill::engine::ui {

void ToggleGroup::Register(Toggle* toggle) {
  Handle<Toggle> h(toggle);
  if (std::find(toggles_.begin(), toggles_.end(), h) == toggles_.end()) toggles_.push_back(h);
}

void ToggleGroup::Unregister(Toggle* toggle) {
  std::erase(toggles_, Handle<Toggle>(toggle));
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
  // Iterates over a copy because those listeners may register or unregister toggles and so change
  // toggles_ during the loop.
  auto others = toggles_;
  for (const Handle<Toggle>& other : others) {
    Toggle* t = other.Get();
    if (t && t != toggle && t->isOn()) t->SetIsOn(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  return !ActiveToggles().empty();
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (const Handle<Toggle>& h : toggles_) {
    if (Toggle* t = h.Get(); t && t->isOn()) on.push_back(t);
  }
  return on;
}

void ToggleGroup::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "allowSwitchOff", allowSwitchOff);
}

nlohmann::json ToggleGroup::WriteFields() const {
  return {{"allowSwitchOff", allowSwitchOff}};
}

}  // namespace quill::engine::ui

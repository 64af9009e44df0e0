#pragma once
// Keeps at most one of its toggles on: turning one on turns the others off. Unless
// allowSwitchOff, the toggle that is on cannot be clicked off.

#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"

namespace quill::engine::ui {

class Toggle;

class ToggleGroup : public Behaviour {
  QUILL_COMPONENT(ToggleGroup)

  bool allowSwitchOff = false;

  void Register(Toggle* toggle);
  void Unregister(Toggle* toggle);
  void NotifyToggleOn(Toggle* toggle);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  std::vector<Handle<Toggle>> toggles_;
};

}  // namespace quill::engine::ui

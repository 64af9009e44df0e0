#pragma once
// Window templates put this on buttons: every pointer click on its object plays the click
// sound once as a one-shot at volume scale 1. It has no cool-down of its own, so it also
// sounds for clicks that a button's own cool-down ignores.

#include <string>

#include "engine/components/PointerClickHandler.h"
#include "engine/scene/Behaviour.h"

namespace quill::resources {

class UIButtonSound : public engine::Behaviour, public engine::PointerClickHandler {
  QUILL_COMPONENT(UIButtonSound)

 public:
  std::string soundName = "Music/sfx_ui_button_in";

  void OnPointerClick() override;

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
};

}  // namespace quill::resources

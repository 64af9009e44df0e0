#pragma once
// Sizes a background image, when created, so that it covers the whole canvas without
// distortion (cut at the sides or at top and bottom). Needs the screen metrics measured
// first (WindowMgr.SetScreenRatio); without an image the component removes itself.

#include "engine/scene/Behaviour.h"

namespace quill::ui {

class UIBackGroundSet : public engine::Behaviour {
  QUILL_COMPONENT(UIBackGroundSet)

  bool JustFullScreen = false;
  bool UseImageRatio = true;
  float UseRatio = 1.778f;

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;
};

}  // namespace quill::ui

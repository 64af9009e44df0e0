#pragma once
// Scales a root canvas so that its design (the reference resolution) fits the screen:
// the scale is a blend, in logarithmic space, of the width ratio and the height ratio,
// weighted by matchWidthOrHeight (0 keeps the width, 1 the height). Applied when created,
// whenever a value changes, and each frame if the screen's size changed.

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace quill::engine::ui {

class CanvasScaler : public Behaviour {
  QUILL_COMPONENT(CanvasScaler)

  Vector2 referenceResolution() const noexcept { return referenceResolution_; }
  void SetReferenceResolution(Vector2 value);
  float matchWidthOrHeight() const noexcept { return match_; }
  void SetMatchWidthOrHeight(float value);

  // The scale factor for a screen of this size.
  float ScaleFor(float screenWidth, float screenHeight) const;
  void Apply();

  void OnEnable() override { Apply(); }
  void Update() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  Vector2 referenceResolution_{1280, 720};
  float match_ = 0;
  int appliedWidth_ = -1;
  int appliedHeight_ = -1;
};

}  // namespace quill::engine::ui

/*
 * Works out a scale factor from the screen size and hands it to the Canvas on the same object. The
 * setters and OnEnable call Apply directly, while Update does so only when the screen differs from
 * the size last applied.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace quill::engine::ui {

float CanvasScaler::ScaleFor(float screenWidth, float screenHeight) const {
  // Asked as a negated "all positive" so that NaN also ends here, before the divisions and
  // logarithms.
  if (!(screenWidth > 0 && screenHeight > 0 && referenceResolution_.x > 0 &&
        referenceResolution_.y > 0))
    return 1;
  // Twice the reference width and half its height give 1 and -1, so a match of 0.5 yields a scale
  // of 1, where averaging the ratios would give 1.25.
  float w = std::log2(screenWidth / referenceResolution_.x);
  float h = std::log2(screenHeight / referenceResolution_.y);
  return std::exp2(w + (h - w) * match_);
}

void CanvasScaler::SetReferenceResolution(Vector2 value) {
  referenceResolution_ = value;
  Apply();
}

void CanvasScaler::SetMatchWidthOrHeight(float value) {
  // Clamp would let NaN through, so non-finite values become 0.
  match_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  Apply();
}

void CanvasScaler::Apply() {
  Canvas* canvas = gameObject()->GetComponent<Canvas>();
  // Returns before the size is recorded, so Update tries again while no root canvas is found.
  if (!canvas || !canvas->isRootCanvas()) return;
  const Screen& screen = world().screen();
  appliedWidth_ = screen.width;
  appliedHeight_ = screen.height;
  canvas->SetScaleFactor(
      ScaleFor(static_cast<float>(screen.width), static_cast<float>(screen.height)));
}

void CanvasScaler::Update() {
  const Screen& screen = world().screen();
  if (screen.width != appliedWidth_ || screen.height != appliedHeight_) Apply();
}

void CanvasScaler::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "referenceResolution", referenceResolution_);
  FieldValues::Read(f, "matchWidthOrHeight", match_);
}

nlohmann::json CanvasScaler::WriteFields() const {
  return {{"referenceResolution", FieldValues::Write(referenceResolution_)},
          {"matchWidthOrHeight", match_}};
}

}  // namespace quill::engine::ui

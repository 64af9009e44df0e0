#pragma once
// Sizes its own rectangle to its content on each axis that is not unconstrained: the
// minimum or the preferred size of the graphic on the object (a text's measured size, an
// image's sprite size). Applied when enabled, when asked, and each frame while the
// content's size differs from the rectangle's.

#include "engine/scene/Behaviour.h"

namespace quill::engine::ui {

class ContentSizeFitter : public Behaviour {
  QUILL_COMPONENT(ContentSizeFitter)

  enum class FitMode { Unconstrained, MinSize, PreferredSize };

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  // The content's sizes on one axis (0 horizontal, 1 vertical).
  float MinSize(int axis) const;
  float PreferredSize(int axis) const;
  // The size the fitter gives the axis; derived fitters may bound it.
  virtual float SizeFor(int axis, FitMode mode) const;
  void SetLayoutDirty() { dirty_ = true; }
  void Apply();

  void OnEnable() override { Apply(); }
  void LateUpdate() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  bool dirty_ = true;
};

}  // namespace quill::engine::ui

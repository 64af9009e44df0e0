#pragma once
// The root of a UI tree drawn over the screen. World units of a canvas are screen pixels:
// its rectangle is the screen divided by the scale factor, scaled back up by it, with the
// lower-left corner of the screen at the world origin. A nested canvas that overrides
// sorting is drawn with its own sorting order instead of in its parent's order.

#include "engine/scene/Component.h"

namespace quill::engine::ui {

class RectTransform;

class Canvas : public Component {
  QUILL_COMPONENT(Canvas)
  Canvas();

  float scaleFactor() const noexcept { return scaleFactor_; }
  void SetScaleFactor(float value);
  int sortingOrder() const noexcept { return sortingOrder_; }
  void SetSortingOrder(int value);
  bool overrideSorting() const noexcept { return overrideSorting_; }
  void SetOverrideSorting(bool value);
  bool isRootCanvas() const;
  // The canvas that decides this one's drawing order (itself when it is a root or overrides).
  const Canvas* sortingCanvas() const;

  // Fits a root canvas's rectangle to the screen (a nested one follows its parent).
  void FitToScreen();

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  RectTransform& Rect();

  float scaleFactor_ = 1;
  int sortingOrder_ = 0;
  bool overrideSorting_ = false;
};

}  // namespace quill::engine::ui

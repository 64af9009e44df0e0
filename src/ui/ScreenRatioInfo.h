#pragma once
// The screen metrics the UI adapts to: the design canvas of 1280 x 720 keeps its width on
// screens narrower than 1.78 : 1 and its height otherwise. The values belong to the
// client (one set per World); scripts read and write them as static fields.

#include "engine/math/Vector2.h"
#include "engine/runtime/Singletion.h"

namespace quill::ui {

class ScreenRatioInfo : public engine::Singletion<ScreenRatioInfo> {
 public:
  static constexpr float kDesignWidth = 1280;
  static constexpr float kDesignHeight = 720;
  static constexpr float kMatchWidthBelow = 1.78f;

  float ScreenPxOffset = 0;
  float ScreenWidth = 0;
  float ScreenHeight = 0;
  float ScreenRatio = 0;
  bool CanvasMatchWidth = true;
  float CanvasRealWidth = 0;
  float CanvasRealHeight = 0;
  float CanvasScaleToScreen = 0;

  // Measures the current screen.
  static void Set();
  // The lower-left and upper-right offsets that inset a stretched rectangle by
  // screenpxOffset screen pixels at the left and the right.
  static void GetRectOffset(float screenpxOffset, engine::Vector2& offsetmin,
                            engine::Vector2& offsetmax);
};

}  // namespace quill::ui

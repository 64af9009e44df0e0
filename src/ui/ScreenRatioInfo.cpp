#include "ui/ScreenRatioInfo.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"

namespace quill::ui {

void ScreenRatioInfo::Set() {
  ScreenRatioInfo& s = Instance();
  const engine::Screen& screen = engine::World::Current().screen();
  s.ScreenWidth = static_cast<float>(screen.width);
  s.ScreenHeight = static_cast<float>(screen.height);
  // A screen reported as zero high (a window being created) would divide by zero; it
  // counts as the design shape until it has a size.
  s.ScreenRatio =
      s.ScreenHeight > 0 ? s.ScreenWidth / s.ScreenHeight : kDesignWidth / kDesignHeight;
  s.CanvasMatchWidth = s.ScreenRatio < kMatchWidthBelow;
  if (s.CanvasMatchWidth) {
    s.CanvasRealWidth = kDesignWidth;
    s.CanvasRealHeight = kDesignWidth / s.ScreenRatio;
    s.CanvasScaleToScreen = s.ScreenWidth > 0 ? s.CanvasRealWidth / s.ScreenWidth : 1;
  } else {
    s.CanvasRealHeight = kDesignHeight;
    s.CanvasRealWidth = s.ScreenRatio * kDesignHeight;
    s.CanvasScaleToScreen = s.ScreenHeight > 0 ? s.CanvasRealHeight / s.ScreenHeight : 1;
  }
  engine::LogInfo("Canvas.height:" + std::to_string(s.CanvasRealHeight) +
                  ",Canvas.width:" + std::to_string(s.CanvasRealWidth));
}

void ScreenRatioInfo::GetRectOffset(float screenpxOffset, engine::Vector2& offsetmin,
                                    engine::Vector2& offsetmax) {
  float d = Instance().CanvasScaleToScreen * screenpxOffset;
  offsetmin = {d, 0};
  offsetmax = {-d, 0};
}

}  // namespace quill::ui

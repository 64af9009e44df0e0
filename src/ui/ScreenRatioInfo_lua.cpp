// ScreenRatioInfo as scripts reach it: static fields and the two operations.
#include "lua/Bind.h"
#include "ui/ScreenRatioInfo.h"

namespace quill {

namespace {
template <class T>
auto Field(T ScreenRatioInfo::*member) {
  return std::make_pair([member] { return ScreenRatioInfo::Instance().*member; },
                        [member](T v) { ScreenRatioInfo::Instance().*member = v; });
}
}  // namespace

QUILL_LUA_BINDINGS(ScreenRatioInfo) {
  auto offset = Field(&ScreenRatioInfo::ScreenPxOffset);
  auto width = Field(&ScreenRatioInfo::ScreenWidth);
  auto height = Field(&ScreenRatioInfo::ScreenHeight);
  auto ratio = Field(&ScreenRatioInfo::ScreenRatio);
  auto matchWidth = Field(&ScreenRatioInfo::CanvasMatchWidth);
  auto realWidth = Field(&ScreenRatioInfo::CanvasRealWidth);
  auto realHeight = Field(&ScreenRatioInfo::CanvasRealHeight);
  auto scale = Field(&ScreenRatioInfo::CanvasScaleToScreen);
  m.StaticClass("ScreenRatioInfo")
      .Property("ScreenPxOffset", offset.first, offset.second)
      .Property("ScreenWidth", width.first, width.second)
      .Property("ScreenHeight", height.first, height.second)
      .Property("ScreenRatio", ratio.first, ratio.second)
      .Property("CanvasMatchWidth", matchWidth.first, matchWidth.second)
      .Property("CanvasRealWidth", realWidth.first, realWidth.second)
      .Property("CanvasRealHeight", realHeight.first, realHeight.second)
      .Property("CanvasScaleToScreen", scale.first, scale.second)
      .Function("Set", [] { ScreenRatioInfo::Set(); })
      .Function("GetRectOffset", [](float px) {
        engine::Vector2 min, max;
        ScreenRatioInfo::GetRectOffset(px, min, max);
        return std::make_tuple(min.x, min.y, max.x, max.y);
      });
}

}  // namespace quill

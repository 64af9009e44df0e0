// ScreenRatioInfo as scripts reach it: static fields and the two operations.
#include "lua/Bind.h"
#include "ui/ScreenRatioInfo.h"

namespace quill::ui {

namespace {
// Makes a getter and setter pair for one field; T lets it serve the floats and the bool alike.
template <class T>
auto Field(T ScreenRatioInfo::*member) {
  // Instance() is called on each access, not once at registration, because the values belong to
  // the current client.
  return std::make_pair([member] { return ScreenRatioInfo::Instance().*member; },
                        [member](T v) { ScreenRatioInfo::Instance().*member = v; });
}
}  // namespace

// Writing a field changes that field alone. Set later overwrites the measured ones but leaves
// ScreenPxOffset as the script set it.
QUILL_LUA_BINDINGS(ScreenRatioInfo) {
  auto offset = Field(&ScreenRatioInfo::ScreenPxOffset);
  auto width = Field(&ScreenRatioInfo::ScreenWidth);
  auto height = Field(&ScreenRatioInfo::ScreenHeight);
  auto ratio = Field(&ScreenRatioInfo::ScreenRatio);
  auto matchWidth = Field(&ScreenRatioInfo::CanvasMatchWidth);
  auto realWidth = Field(&ScreenRatioInfo::CanvasRealWidth);
  auto realHeight = Field(&ScreenRatioInfo::CanvasRealHeight);
  // On a 2400 x 1080 screen the ratio is about 2.22, so the canvas keeps its height of 720,
  // becomes 1600 wide, and the scale is 720 / 1080, about 0.667. A script that writes this field
  // also changes what GetRectOffset returns.
  auto scale = Field(&ScreenRatioInfo::CanvasScaleToScreen);
  m.StaticClass("ScreenRatioInfo")
      .Doc(
          "the screen metrics the UI adapts to (the 1280 x 720 design canvas keeps its width below "
          "1.78 : 1, else its height)")
      .Property("ScreenPxOffset", offset.first, offset.second)
      .Doc("screen pixels the UI is inset by at each side when the canvas keeps its height")
      .Property("ScreenWidth", width.first, width.second)
      .Doc("the screen's width in pixels, as last measured")
      .Property("ScreenHeight", height.first, height.second)
      .Doc("the screen's height in pixels, as last measured")
      .Property("ScreenRatio", ratio.first, ratio.second)
      .Doc("width / height of the screen")
      .Property("CanvasMatchWidth", matchWidth.first, matchWidth.second)
      .Doc("true when the canvas keeps its width (screens narrower than 1.78 : 1)")
      .Property("CanvasRealWidth", realWidth.first, realWidth.second)
      .Doc("the canvas width in canvas units")
      .Property("CanvasRealHeight", realHeight.first, realHeight.second)
      .Doc("the canvas height in canvas units")
      .Property("CanvasScaleToScreen", scale.first, scale.second)
      .Doc("canvas units per screen pixel")
      .Function("Set", [] { ScreenRatioInfo::Set(); })
      .Doc("measures the screen and computes the other fields")
      .Function("GetRectOffset",
                [](float px) {
                  // The two output vectors are flattened into four results. With a scale of 2/3,
                  // 30 pixels give 20, 0, -20, 0. The scale starts at 0, so the offsets are zero
                  // until Set has run or a script has written the scale.
                  engine::Vector2 min, max;
                  ScreenRatioInfo::GetRectOffset(px, min, max);
                  return std::make_tuple(min.x, min.y, max.x, max.y);
                })
      .Doc(
          "offsetMin x, y and offsetMax x, y that inset a stretched rectangle by that many screen "
          "pixels left and right");
}

}  // namespace quill::ui

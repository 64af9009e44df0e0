#pragma once
// Mapping screen points onto UI rectangles. A rectangle on a screen-space canvas has
// world units of screen pixels, so a screen point falls straight onto it; a rectangle
// seen through a camera is met by the camera's ray through the point.

#include "engine/math/Vector2.h"

namespace quill::engine {
class Camera;
}  // namespace quill::engine

namespace quill::engine::ui {

class RectTransform;

class RectTransformUtility {
 public:
  RectTransformUtility() = delete;

  // Where the screen point falls on the rectangle's plane, in the rectangle's local
  // coordinates (relative to its pivot). Without a camera the ray runs straight into the
  // screen at the point. False when the ray runs along the plane or the plane lies behind
  // the camera.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                                 const Camera* camera, Vector2& local);
};
}  // namespace quill::engine::ui

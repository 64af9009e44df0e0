#pragma once
// What a pointer event handler is told: where the pointer is and was pressed, what it
// pressed, drags and hovers, and whether the press still counts as a click.

#include <cstdint>

#include "engine/math/Vector2.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace quill::engine::ui {

struct BaseEventData {
  Handle<GameObject> selectedObject;
  bool used = false;
};

struct PointerEventData : BaseEventData {
  int pointerId = 0;
  Vector2 position;
  Vector2 pressPosition;
  Vector2 delta;
  // The topmost raycast graphic's object under the pointer, if any.
  Handle<GameObject> pointerCurrentRaycast;
  Handle<GameObject> pointerEnter;
  Handle<GameObject> pointerPress;
  Handle<GameObject> rawPointerPress;
  Handle<GameObject> pointerDrag;
  bool eligibleForClick = false;
  bool dragging = false;
  int clickCount = 0;
  double clickTime = 0;  // unscaled time of the last click
};

}  // namespace quill::engine::ui

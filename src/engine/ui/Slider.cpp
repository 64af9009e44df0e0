/*
 * Maps a value between minValue and maxValue to a fraction of the track and back. Pointer presses
 * and drags become a fraction, then a value passed to SetValue, which limits it, moves the fill
 * and handle through their anchors and notifies listeners. Awake must find those two rectangles
 * before ShowValue can move them.
 */
#include "engine/ui/Slider.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::ui {

float Slider::normalizedValue() const {
  // A range of zero width gives 0 instead of dividing by zero. With limits 10 and 20, a value of
  // 15 gives 0.5.
  return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::SetValue(float v) {
  // NaN would pass through the clamp and compare unequal to the stored value, so it is replaced
  // first.
  if (std::isnan(v)) v = minValue;
  // std::clamp requires its lower bound not to exceed the upper, hence the min and max of the two
  // limits.
  v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
  if (wholeNumbers) v = std::round(v);
  if (v == value_) return;
  value_ = v;
  // Shown before the event is raised, so listeners find the fill and handle already at the new
  // value.
  ShowValue();
  onValueChanged_.Invoke(gameObject(), std::to_string(value_), value_);
}

// Only the x anchors change: the fill spans 0 to n of its parent's width and the handle sits at n.
// Missing rectangles are skipped.
void Slider::ShowValue() {
  float n = normalizedValue();
  if (auto* fill = static_cast<RectTransform*>(fill_.Get())) {
    fill->SetAnchorMin({0, fill->anchorMin().y});
    fill->SetAnchorMax({n, fill->anchorMax().y});
  }
  if (auto* handle = static_cast<RectTransform*>(handle_.Get())) {
    handle->SetAnchorMin({n, handle->anchorMin().y});
    handle->SetAnchorMax({n, handle->anchorMax().y});
  }
}

void Slider::SetFromPointer(Vector2 screen) {
  if (!IsInteractable()) return;
  RectTransform* rect = gameObject()->GetComponent<RectTransform>();
  if (!rect) return;
  Vector3 local = transform()->InverseTransformPoint({screen.x, screen.y, 0});
  Rect r = rect->rect();
  // Local x is relative to the pivot, so xMin is taken off first. On a track 200 wide with a
  // centred pivot, local x 50 gives 150 / 200 = 0.75, which in a 0 to 10 range is 7.5, or 8 with
  // wholeNumbers.
  float n = r.width > 0 ? std::clamp((local.x - r.xMin()) / r.width, 0.0f, 1.0f) : 0.0f;
  SetValue(minValue + n * (maxValue - minValue));
}

void Slider::OnPointerDown(PointerEventData& event) {
  Selectable::OnPointerDown(event);
  SetFromPointer(event.position);
}

void Slider::OnDrag(PointerEventData& event) {
  SetFromPointer(event.position);
}

void Slider::Awake() {
  Selectable::Awake();
  auto find = [this](const std::string& path) -> Component* {
    Transform* t = path.empty() ? nullptr : transform()->Find(path);
    return t ? t->gameObject()->GetComponent<RectTransform>() : nullptr;
  };
  fill_ = find(fillPath_);
  handle_ = find(handlePath_);
  // Shows the value read from the template without raising onValueChanged, since ReadFields stores
  // it directly.
  ShowValue();
  onValueChanged_.CheckBindings(*gameObject(), "Slider");
}

void Slider::ReadFields(const nlohmann::json& f) {
  Selectable::ReadFields(f);
  FieldValues::Read(f, "minValue", minValue);
  FieldValues::Read(f, "maxValue", maxValue);
  FieldValues::Read(f, "wholeNumbers", wholeNumbers);
  FieldValues::Read(f, "value", value_);
  FieldValues::Read(f, "fillRect", fillPath_);
  FieldValues::Read(f, "handleRect", handlePath_);
  if (auto it = f.find("onValueChanged"); it != f.end())
    onValueChanged_.ReadBindings(*it, "onValueChanged");
}

nlohmann::json Slider::WriteFields() const {
  nlohmann::json f = Selectable::WriteFields();
  f["minValue"] = minValue;
  f["maxValue"] = maxValue;
  f["wholeNumbers"] = wholeNumbers;
  f["value"] = value_;
  f["fillRect"] = fillPath_;
  f["handleRect"] = handlePath_;
  f["onValueChanged"] = onValueChanged_.WriteBindings();
  return f;
}

}  // namespace quill::engine::ui

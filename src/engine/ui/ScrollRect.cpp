#include "engine/ui/ScrollRect.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/runtime/Log.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::ui {

RectTransform* ScrollRect::content() const {
  return static_cast<RectTransform*>(content_.Get());
}

void ScrollRect::SetContent(RectTransform* content) {
  content_ = content;
}

RectTransform* ScrollRect::viewport() const {
  if (auto* v = static_cast<RectTransform*>(viewport_.Get())) return v;
  return gameObject()->GetComponent<RectTransform>();
}

// The content's rectangle in the viewport's space: its lower-left corner moves with the
// anchored position one to one (the content is a child of the viewport).
void ScrollRect::Limits(Vector2& low, Vector2& high) const {
  RectTransform* c = content();
  RectTransform* v = viewport();
  low = high = c ? c->anchoredPosition() : Vector2();
  if (!c || !v) return;
  Rect view = v->rect();
  auto corners = c->GetWorldCorners();
  Vector3 min = v->transform()->InverseTransformPoint(corners[0]);
  Vector3 max = v->transform()->InverseTransformPoint(corners[2]);
  Vector2 at = c->anchoredPosition();
  // Shifting by d moves the content's edges by d: keep min <= view.min and max >= view.max
  // where the content is larger, else keep it at the upper left.
  for (int axis = 0; axis < 2; ++axis) {
    float cMin = axis ? min.y : min.x, cMax = axis ? max.y : max.x;
    float vMin = axis ? view.yMin() : view.xMin(), vMax = axis ? view.yMax() : view.xMax();
    float a = axis ? at.y : at.x;
    float lowest = a + (vMax - cMax);   // content's max edge at the view's max edge
    float highest = a + (vMin - cMin);  // content's min edge at the view's min edge
    if (cMax - cMin <= vMax - vMin) {
      float pinned = axis ? a + (vMax - cMax) : a + (vMin - cMin);  // top, or left
      lowest = highest = pinned;
    }
    (axis ? low.y : low.x) = std::min(lowest, highest);
    (axis ? high.y : high.x) = std::max(lowest, highest);
  }
}

Vector2 ScrollRect::Clamp(Vector2 p) const {
  Vector2 low, high;
  Limits(low, high);
  return {std::clamp(p.x, low.x, high.x), std::clamp(p.y, low.y, high.y)};
}

Vector2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content();
  if (!c) return {};
  Vector2 low, high;
  Limits(low, high);
  Vector2 at = c->anchoredPosition();
  // Moving the content left shows its right end: x runs against the position.
  float x = high.x > low.x ? (high.x - at.x) / (high.x - low.x) : 0;
  float y = high.y > low.y ? (high.y - at.y) / (high.y - low.y) : 1;
  return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

void ScrollRect::SetNormalizedPosition(Vector2 n) {
  Vector2 low, high;
  Limits(low, high);
  MoveTo({high.x - n.x * (high.x - low.x), high.y - n.y * (high.y - low.y)});
}

void ScrollRect::MoveTo(Vector2 position) {
  RectTransform* c = content();
  if (!c) return;
  Vector2 before = c->anchoredPosition();
  c->SetAnchoredPosition(Clamp(position));
  if (!(c->anchoredPosition() == before))
    onValueChanged_.Invoke(gameObject(), "", normalizedPosition());
}

Vector2 ScrollRect::LocalPoint(Vector2 screen) const {
  RectTransform* v = viewport();
  Vector3 local = v ? v->transform()->InverseTransformPoint({screen.x, screen.y, 0}) : Vector3();
  return {local.x, local.y};
}

void ScrollRect::OnBeginDrag(PointerEventData& event) {
  // From the press, not from where the drag threshold was crossed, so the content stays
  // under the finger.
  dragStartPointer_ = LocalPoint(event.pressPosition);
  if (RectTransform* c = content()) dragStartContent_ = c->anchoredPosition();
}

void ScrollRect::OnDrag(PointerEventData& event) {
  RectTransform* c = content();
  if (!c) return;
  Vector2 moved = LocalPoint(event.position) - dragStartPointer_;
  Vector2 target = dragStartContent_ + moved;
  if (!horizontal) target.x = c->anchoredPosition().x;
  if (!vertical) target.y = c->anchoredPosition().y;
  MoveTo(target);
}

void ScrollRect::Awake() {
  auto find = [this](const std::string& path) -> Component* {
    if (path.empty()) return nullptr;
    Transform* t = transform()->Find(path);
    if (!t) LogWarning("ScrollRect on \"" + name() + "\": no child \"" + path + "\"");
    return t ? t->gameObject()->GetComponent<RectTransform>() : nullptr;
  };
  if (!content_) content_ = find(contentPath_);
  if (!viewport_) viewport_ = find(viewportPath_);
}

void ScrollRect::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "horizontal", horizontal);
  FieldValues::Read(f, "vertical", vertical);
  FieldValues::Read(f, "content", contentPath_);
  FieldValues::Read(f, "viewport", viewportPath_);
}

nlohmann::json ScrollRect::WriteFields() const {
  return {{"horizontal", horizontal},
          {"vertical", vertical},
          {"content", contentPath_},
          {"viewport", viewportPath_}};
}

}  // namespace quill::engine::ui

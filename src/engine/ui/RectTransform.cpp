#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIComponents.h"

namespace quill::engine::ui {

namespace {
Vector2 Mul(Vector2 a, Vector2 b) {
  return {a.x * b.x, a.y * b.y};
}
}  // namespace

RectTransform::RectTransform() {
  LinkUIComponents();
}

RectTransform* RectTransform::parentRectTransform() const {
  GameObject* parent = gameObject()->parent();
  return parent ? parent->GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::parentRect() const {
  RectTransform* parent = parentRectTransform();
  return parent ? parent->rect() : Rect();
}

Vector2 RectTransform::size() const {
  Rect parent = parentRect();
  return Mul(parent.size(), anchorMax_ - anchorMin_) + sizeDelta_;
}

Rect RectTransform::rect() const {
  Vector2 s = size();
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vector2 RectTransform::AnchorReference(const Rect& parent) const {
  Vector2 fraction = anchorMin_ + Mul(anchorMax_ - anchorMin_, pivot_);
  return Vector2(parent.x, parent.y) + Mul(parent.size(), fraction);
}

Vector2 RectTransform::anchoredPosition() const {
  if (hasPendingPosition_) return pendingPosition_;
  Vector3 local = transform()->localPosition();
  return Vector2(local.x, local.y) - AnchorReference(parentRect());
}

Vector3 RectTransform::anchoredPosition3D() const {
  Vector2 a = anchoredPosition();
  return {a.x, a.y, transform()->localPosition().z};
}

void RectTransform::SetAnchoredPosition(Vector2 value) {
  hasPendingPosition_ = false;
  Vector2 local = AnchorReference(parentRect()) + value;
  Vector3 now = transform()->localPosition();
  // Layouts set every child's place each frame; an unchanged one must not count as a change.
  if (now.x == local.x && now.y == local.y) return;
  transform()->SetLocalPosition({local.x, local.y, now.z});
}

void RectTransform::SetAnchoredPosition3D(Vector3 value) {
  SetAnchoredPosition({value.x, value.y});
  Vector3 local = transform()->localPosition();
  transform()->SetLocalPosition({local.x, local.y, value.z});
}

void RectTransform::ApplyPendingPosition() const {
  if (!hasPendingPosition_) return;
  const_cast<RectTransform*>(this)->SetAnchoredPosition(pendingPosition_);
}

// Every layout setter keeps the anchored position, moves the transform to match and lets
// the children follow the new rectangle.
#define QUILL_RECT_SETTER(Name, member)     \
  void RectTransform::Name(Vector2 value) { \
    if (member == value) return;            \
    Rect before = rect();                   \
    Vector2 anchored = anchoredPosition();  \
    member = value;                         \
    SetAnchoredPosition(anchored);          \
    AfterResize(before);                    \
    Changed();                              \
  }
QUILL_RECT_SETTER(SetAnchorMin, anchorMin_)
QUILL_RECT_SETTER(SetAnchorMax, anchorMax_)
QUILL_RECT_SETTER(SetPivot, pivot_)
QUILL_RECT_SETTER(SetSizeDelta, sizeDelta_)
#undef QUILL_RECT_SETTER

Vector2 RectTransform::offsetMin() const {
  return anchoredPosition() - Mul(sizeDelta_, pivot_);
}

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Mul(sizeDelta_, Vector2(1, 1) - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 value) {
  Vector2 shift = value - offsetMin();
  Vector2 anchored = anchoredPosition() + Mul(shift, Vector2(1, 1) - pivot_);
  SetSizeDelta(sizeDelta_ - shift);
  SetAnchoredPosition(anchored);
}

void RectTransform::SetOffsetMax(Vector2 value) {
  Vector2 shift = value - offsetMax();
  Vector2 anchored = anchoredPosition() + Mul(shift, pivot_);
  SetSizeDelta(sizeDelta_ + shift);
  SetAnchoredPosition(anchored);
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float value) {
  Vector2 parentSize = parentRect().size();
  Vector2 delta = sizeDelta_;
  if (axis == 0) {
    delta.x = value - parentSize.x * (anchorMax_.x - anchorMin_.x);
  } else {
    delta.y = value - parentSize.y * (anchorMax_.y - anchorMin_.y);
  }
  SetSizeDelta(delta);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  ApplyPendingPosition();
  Rect r = rect();
  const Transform* t = transform();
  return {t->TransformPoint({r.xMin(), r.yMin(), 0}), t->TransformPoint({r.xMin(), r.yMax(), 0}),
          t->TransformPoint({r.xMax(), r.yMax(), 0}), t->TransformPoint({r.xMax(), r.yMin(), 0})};
}

bool RectTransform::ContainsWorld(Vector3 world) const {
  ApplyPendingPosition();
  Vector3 local = transform()->InverseTransformPoint(world);
  return ContainsLocal({local.x, local.y});
}

void RectTransform::AfterResize(const Rect& before) {
  Rect after = rect();
  if (after == before) return;
  GameObject* self = gameObject();
  for (std::size_t i = 0; i < self->childCount(); ++i) {
    RectTransform* child = self->GetChild(i)->GetComponent<RectTransform>();
    if (!child || child->hasPendingPosition_) continue;
    Vector3 local = child->transform()->localPosition();
    Vector2 childBefore =
        Mul(before.size(), child->anchorMax_ - child->anchorMin_) + child->sizeDelta_;
    Vector2 anchored = Vector2(local.x, local.y) - child->AnchorReference(before);
    child->SetAnchoredPosition(anchored);
    child->AfterResize({-child->pivot_.x * childBefore.x, -child->pivot_.y * childBefore.y,
                        childBefore.x, childBefore.y});
  }
}

void RectTransform::OnBeforeTransformParentChanged() {
  rectBeforeReparent_ = rect();
  anchoredBeforeReparent_ = anchoredPosition();
}

void RectTransform::OnTransformParentChanged(bool worldPositionStays) {
  if (!worldPositionStays && !hasPendingPosition_) SetAnchoredPosition(anchoredBeforeReparent_);
  AfterResize(rectBeforeReparent_);
}

void RectTransform::Changed() {
  gameObject()->world().scene().NoteChange();
}

void RectTransform::Awake() {
  ApplyPendingPosition();
}

void RectTransform::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "anchorMin", anchorMin_);
  FieldValues::Read(f, "anchorMax", anchorMax_);
  FieldValues::Read(f, "pivot", pivot_);
  FieldValues::Read(f, "sizeDelta", sizeDelta_);
  // A template that gives no position places the rectangle at its anchors (an anchored
  // position of zero), wherever the parent's pivot puts the parent's origin.
  pendingPosition_ = {0, 0};
  FieldValues::Read(f, "anchoredPosition", pendingPosition_);
  hasPendingPosition_ = true;
}

nlohmann::json RectTransform::WriteFields() const {
  return {{"anchorMin", FieldValues::Write(anchorMin_)},
          {"anchorMax", FieldValues::Write(anchorMax_)},
          {"pivot", FieldValues::Write(pivot_)},
          {"sizeDelta", FieldValues::Write(sizeDelta_)},
          {"anchoredPosition", FieldValues::Write(anchoredPosition())}};
}

}  // namespace quill::engine::ui

/*
 * Computes rectangles on demand from anchors, pivot and sizeDelta, walking up the parents, and
 * keeps the Transform's local position in step with them. Only the local position is stored; the
 * anchored position is derived by subtracting a reference point in the parent's rectangle. A
 * change of layout or parent therefore has to read the old rectangle and anchored position first,
 * then write the new position, then pass the resize down to the children. A position read from a
 * template waits as pending until Awake, a world-space query or a position setter settles it.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// Costs one walk to the root per call, as no rectangle is cached. The topmost RectTransform is
// laid out in a default Rect, so its size comes from sizeDelta alone.
Rect RectTransform::parentRect() const {
  // From the topmost rectangle down, without recursion: a UI tree is as deep as scripts
  // make it.
  std::vector<const RectTransform*> above;
  for (const RectTransform* p = parentRectTransform(); p; p = p->parentRectTransform())
    above.push_back(p);
  Rect within;
  for (auto it = above.rbegin(); it != above.rend(); ++it) within = (*it)->RectIn(within);
  return within;
}

// The origin is the pivot, so the corner is minus pivot times size. In a 200 by 100 parent,
// anchors (0, 0) to (1, 1) with sizeDelta (-20, -10) give 180 by 90, and a centred pivot puts the
// corner at (-90, -45).
Rect RectTransform::RectIn(const Rect& parent) const {
  Vector2 s = Mul(parent.size(), anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Vector2 RectTransform::size() const {
  return rect().size();
}

Rect RectTransform::rect() const {
  return RectIn(parentRect());
}

// The point, in the parent's local space, from which the anchored position is measured. For a
// parent with x -100 and width 200, both x anchors at 0 give -100, so a local x of -70 is an
// anchored x of 30.
Vector2 RectTransform::AnchorReference(const Rect& parent) const {
  Vector2 fraction = anchorMin_ + Mul(anchorMax_ - anchorMin_, pivot_);
  return Vector2(parent.x, parent.y) + Mul(parent.size(), fraction);
}

Vector2 RectTransform::anchoredPosition() const {
  // Until the pending position is applied the Transform does not reflect it, so deriving the value
  // from the Transform would give a wrong answer.
  if (hasPendingPosition_) return pendingPosition_;
  Vector3 local = transform()->localPosition();
  return Vector2(local.x, local.y) - AnchorReference(parentRect());
}

Vector3 RectTransform::anchoredPosition3D() const {
  Vector2 a = anchoredPosition();
  return {a.x, a.y, transform()->localPosition().z};
}

void RectTransform::SetAnchoredPosition(Vector2 value) {
  SetAnchoredPositionIn(value, parentRect());
}

// Takes the parent rectangle as an argument so that AfterResize can supply one it already knows.
// Any explicit position replaces a pending one, even when the Transform needs no move.
void RectTransform::SetAnchoredPositionIn(Vector2 value, const Rect& parent) {
  hasPendingPosition_ = false;
  Vector2 local = AnchorReference(parent) + value;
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

// Const because the world-space queries call it before they use the Transform; the cast lets them
// settle the position on first use.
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
// In each setter the old rectangle and anchored position are read before the member is assigned,
// since both are computed from it. Setting an equal value does nothing.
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

// Moves the lower-left corner and leaves offsetMax where it is. With pivot 0.5, anchored x 0 and
// sizeDelta.x 100, offsetMin.x is -50; setting it to -30 gives a shift of 20, sizeDelta.x 80 and
// anchored x 10, so offsetMax.x stays 50.
void RectTransform::SetOffsetMin(Vector2 value) {
  Vector2 shift = value - offsetMin();
  Vector2 anchored = anchoredPosition() + Mul(shift, Vector2(1, 1) - pivot_);
  SetSizeDelta(sizeDelta_ - shift);
  SetAnchoredPosition(anchored);
}

// The mirror case: the position moves by the pivot's share of the shift, which keeps offsetMin in
// place while the size grows.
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
    // The anchors already contribute their share of the parent. For a width of 150 in a parent 200
    // wide with anchors 0.25 to 0.75, that share is 100, so sizeDelta.x becomes 50.
    delta.x = value - parentSize.x * (anchorMax_.x - anchorMin_.x);
  } else {
    delta.y = value - parentSize.y * (anchorMax_.y - anchorMin_.y);
  }
  SetSizeDelta(delta);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  // The corners go through the Transform, which must hold the template's position first.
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
  // Down the tree without recursion, each rectangle with its old and new size known.
  struct Resized {
    RectTransform* rect;
    Rect before;
    Rect after;
  };
  std::vector<Resized> pending{{this, before, rect()}};
  while (!pending.empty()) {
    // Copied out, since the pop and the pushes below would invalidate a reference into the vector.
    const auto [self, was, now] = pending.back();
    pending.pop_back();
    // An unchanged rectangle leaves its children's reference points where they were, so this
    // branch of the tree ends here.
    if (now == was) continue;
    GameObject* object = self->gameObject();
    const std::size_t first = pending.size();
    for (std::size_t i = 0; i < object->childCount(); ++i) {
      RectTransform* child = object->GetChild(i)->GetComponent<RectTransform>();
      // A pending position is already an anchored one and will be resolved against the parent's
      // rectangle when applied.
      if (!child || child->hasPendingPosition_) continue;
      Vector3 local = child->transform()->localPosition();
      // Recovers the anchored position from the old parent rectangle. A child anchored to the
      // right edge at local x 90 in a centred parent 200 wide has anchored x -10; at width 300 it
      // moves to local x 140.
      Vector2 anchored = Vector2(local.x, local.y) - child->AnchorReference(was);
      child->SetAnchoredPositionIn(anchored, now);
      pending.push_back({child, child->RectIn(was), child->RectIn(now)});
    }
    // The stack pops from the back, so reversing the new entries visits siblings in their child
    // order.
    std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
  }
}

// Must run while the old parent is still linked, as both values depend on it;
// OnTransformParentChanged uses them afterwards.
void RectTransform::OnBeforeTransformParentChanged() {
  rectBeforeReparent_ = rect();
  anchoredBeforeReparent_ = anchoredPosition();
}

void RectTransform::OnTransformParentChanged(bool worldPositionStays) {
  if (!worldPositionStays && !hasPendingPosition_) SetAnchoredPosition(anchoredBeforeReparent_);
  // Needed in both cases, since a stretched rectangle can change size under the new parent even
  // when its world position stays.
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

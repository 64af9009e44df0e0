#pragma once
// The rectangle of a UI object, laid out in its parent's rectangle. The anchors are two
// points in the parent's rectangle (fractions of its size); the object's own rectangle is
// the anchor rectangle grown by sizeDelta, and its pivot sits anchoredPosition away from
// the point of the anchor rectangle at the pivot's fractions. The object's Transform
// carries the resulting local position, so transforms, tweens and world corners need no
// separate path; when a rectangle changes size its children's positions follow their
// anchors.

#include <array>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace quill::engine::ui {

class RectTransform : public Component {
  QUILL_COMPONENT(RectTransform)
  RectTransform();

  Vector2 anchorMin() const noexcept { return anchorMin_; }
  Vector2 anchorMax() const noexcept { return anchorMax_; }
  Vector2 pivot() const noexcept { return pivot_; }
  Vector2 sizeDelta() const noexcept { return sizeDelta_; }
  void SetAnchorMin(Vector2 value);
  void SetAnchorMax(Vector2 value);
  void SetPivot(Vector2 value);
  void SetSizeDelta(Vector2 value);

  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(Vector2 value);
  Vector3 anchoredPosition3D() const;
  void SetAnchoredPosition3D(Vector3 value);

  // Lower-left and upper-right corners relative to their anchors.
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 value);
  void SetOffsetMax(Vector2 value);

  // In local space, relative to the pivot.
  Rect rect() const;
  Vector2 size() const;
  // Lower-left, upper-left, upper-right, lower-right, in world space.
  std::array<Vector3, 4> GetWorldCorners() const;
  // Sets the size on one axis (0 horizontal, 1 vertical), keeping the anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // A rectangle moved to another parent without keeping its world position keeps its
  // anchored position there; a stretched one takes its size from the new parent, and its
  // children follow that size.
  void OnBeforeTransformParentChanged() override;
  void OnTransformParentChanged(bool worldPositionStays) override;
  // The rectangle of the parent's RectTransform, or an empty one at the origin.
  Rect parentRect() const;
  RectTransform* parentRectTransform() const;
  // A local point lies inside the rectangle (edges included on the low side).
  bool ContainsLocal(Vector2 local) const { return rect().Contains(local); }
  // A world point, projected along the object's forward axis onto its plane.
  bool ContainsWorld(Vector3 world) const;

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  Vector2 AnchorReference(const Rect& parent) const;
  // This rectangle inside a parent rectangle.
  Rect RectIn(const Rect& parent) const;
  void SetAnchoredPositionIn(Vector2 value, const Rect& parent);
  // Applies a position read from a template once the object sits under its parent.
  void ApplyPendingPosition() const;
  // Keeps every child's anchored position while this rectangle's size goes from `before`.
  void AfterResize(const Rect& before);
  void Changed();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
  Rect rectBeforeReparent_;
  Vector2 anchoredBeforeReparent_;
  mutable bool hasPendingPosition_ = false;
  mutable Vector2 pendingPosition_;
};

}  // namespace quill::engine::ui

#pragma once
// Drags a content rectangle inside a viewport (its own rectangle unless "viewport" names
// a child), horizontally and/or vertically, clamped so that the content never leaves a
// gap inside the viewport where it is large enough to cover it. normalizedPosition is
// (0, 0) at the content's lower-left end and (1, 1) at its upper-right end. Drags move
// the content by exactly the pointer's movement; there is no inertia.

#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIEvent.h"

namespace quill::engine::ui {

class RectTransform;

class ScrollRect : public Behaviour,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  QUILL_COMPONENT(ScrollRect)

  bool horizontal = true;
  bool vertical = true;

  RectTransform* content() const;
  void SetContent(RectTransform* content);
  RectTransform* viewport() const;
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 value);
  UIEvent<Vector2>& onValueChanged() noexcept { return onValueChanged_; }

  void OnBeginDrag(PointerEventData& event) override;
  void OnDrag(PointerEventData& event) override;
  void OnEndDrag(PointerEventData& event) override { (void)event; }

  void Awake() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  // The content's offset range on each axis (anchored positions that keep it covering).
  void Limits(Vector2& low, Vector2& high) const;
  Vector2 Clamp(Vector2 position) const;
  void MoveTo(Vector2 position);
  Vector2 LocalPoint(Vector2 screen) const;

  std::string contentPath_, viewportPath_;
  Handle<Component> content_, viewport_;
  Vector2 dragStartPointer_, dragStartContent_;
  UIEvent<Vector2> onValueChanged_;
};

}  // namespace quill::engine::ui

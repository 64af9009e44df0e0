/*
 * Fits a root canvas to the screen and finds which canvas decides the drawing order. Awake and
 * SetScaleFactor both lead to FitToScreen, which does nothing for a nested canvas, while the
 * sorting setters store their value and note a change on the scene.
 */
#include "engine/ui/Canvas.h"

#include "engine/runtime/World.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"

namespace quill::engine::ui {

Canvas::Canvas() {
  LinkUIComponents();
}

RectTransform& Canvas::Rect() {
  RectTransform* rect = gameObject()->GetComponent<RectTransform>();
  if (!rect) rect = gameObject()->AddComponent<RectTransform>();
  return *rect;
}

bool Canvas::isRootCanvas() const {
  GameObject* parent = gameObject()->parent();
  // The search starts at the parent, so that this canvas does not find itself.
  return !parent || !parent->GetComponentInParent<Canvas>();
}

const Canvas* Canvas::sortingCanvas() const {
  for (const GameObject* o = gameObject(); o; o = o->parent()) {
    if (const Canvas* c = o->GetComponent<Canvas>()) {
      // A nested canvas without an override is passed over, and the walk goes on up to the nearest
      // one that overrides or is a root.
      if (c->overrideSorting_ || c->isRootCanvas()) return c;
    }
  }
  return this;
}

void Canvas::SetScaleFactor(float value) {
  if (!(value > 0)) return;  // NaN and non-positive scales would collapse the UI
  scaleFactor_ = value;
  FitToScreen();
}

void Canvas::SetSortingOrder(int value) {
  sortingOrder_ = value;
  world().scene().NoteChange();
}

void Canvas::SetOverrideSorting(bool value) {
  overrideSorting_ = value;
  world().scene().NoteChange();
}

void Canvas::FitToScreen() {
  if (!isRootCanvas()) return;
  const Screen& screen = world().screen();
  RectTransform& rect = Rect();
  rect.SetAnchorMin({0, 0});
  rect.SetAnchorMax({0, 0});
  rect.SetPivot({0.5f, 0.5f});
  // A 1920 by 1080 screen at scale 1.5 gives a size of 1280 by 720, which the local scale below
  // brings back to 1920 by 1080.
  rect.SetSizeDelta({screen.width / scaleFactor_, screen.height / scaleFactor_});
  transform()->SetLocalScale({scaleFactor_, scaleFactor_, scaleFactor_});
  transform()->SetLocalRotation(Quaternion());
  // The pivot is the centre, so placing it at mid-screen puts the lower-left corner at the world
  // origin.
  transform()->SetPosition({screen.width / 2.0f, screen.height / 2.0f, 0});
}

void Canvas::Awake() {
  FitToScreen();
}

void Canvas::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "sortingOrder", sortingOrder_);
  FieldValues::Read(f, "overrideSorting", overrideSorting_);
}

nlohmann::json Canvas::WriteFields() const {
  return {{"sortingOrder", sortingOrder_}, {"overrideSorting", overrideSorting_}};
}

}  // namespace quill::engine::ui

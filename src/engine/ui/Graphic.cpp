/*
 * Keeps a graphic's colour state and builds its mesh lazily. Setters only mark the mesh dirty; the
 * work happens when mesh() is called, which runs Rebuild, OnPopulateMesh and then the modifiers.
 * Changes that affect drawing order or hit areas are reported to the scene separately through
 * NoteChange.
 */
#include "engine/ui/Graphic.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/MeshModifier.h"
#include "engine/ui/RectTransform.h"

namespace quill::engine::ui {

RectTransform& Graphic::rectTransform() const {
  // Added on demand, so callers can rely on a reference even if the object had no rectangle yet.
  RectTransform* rect = gameObject()->GetComponent<RectTransform>();
  if (!rect) rect = gameObject()->AddComponent<RectTransform>();
  return *rect;
}

Canvas* Graphic::canvas() const {
  return gameObject()->GetComponentInParent<Canvas>();
}

void Graphic::SetColor(const Color& value) {
  if (color_ == value) return;
  color_ = value;
  SetVerticesDirty();
}

void Graphic::SetTint(const Color& value) {
  if (tint_ == value) return;
  tint_ = value;
  SetVerticesDirty();
}

Color Graphic::vertexColor() const {
  return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
}

// A new mesh changes neither the drawing order nor the hit areas, so the draw list is not
// rebuilt for it (a pressed button's tint would otherwise rebuild it on every click).
void Graphic::SetVerticesDirty() {
  dirty_ = true;
}

void Graphic::SetRaycastTarget(bool value) {
  if (raycastTarget_ == value) return;
  raycastTarget_ = value;
  // Without an object there is no scene to notify, so only the value is stored.
  if (gameObject()) world().scene().NoteChange();
}

void Graphic::OnEnable() {
  SetVerticesDirty();
  world().scene().NoteChange();
}

void Graphic::OnDisable() {
  SetVerticesDirty();
  world().scene().NoteChange();
}

const MeshBuilder& Graphic::mesh() {
  // Comparing rectangles catches a resize or a pivot shift that nobody reported through
  // SetVerticesDirty.
  if (dirty_ || !(rectTransform().rect() == builtRect_)) Rebuild();
  return mesh_;
}

void Graphic::Rebuild() {
  // Cleared before the mesh is filled, so a modifier that marks the graphic dirty while running
  // causes another rebuild on the next mesh() call.
  dirty_ = false;
  builtRect_ = rectTransform().rect();
  ++rebuildCount_;
  mesh_.Clear();
  OnPopulateMesh(mesh_, builtRect_);
  for (MeshModifier* modifier : gameObject()->GetComponents<MeshModifier>()) {
    if (!modifier->enabled()) continue;
    // A throwing modifier is logged and the next ones still run, on the mesh as it was left.
    try {
      modifier->ModifyMesh(mesh_);
    } catch (const std::exception& e) {
      LogError("Mesh modifier " + modifier->TypeName() + " on \"" + name() +
               "\" failed: " + e.what());
    }
  }
}

void Graphic::OnPopulateMesh(MeshBuilder& builder, const Rect& r) {
  Color c = vertexColor();
  builder.AddQuad({{r.xMin(), r.yMin(), 0}, c, {0, 0}}, {{r.xMin(), r.yMax(), 0}, c, {0, 1}},
                  {{r.xMax(), r.yMax(), 0}, c, {1, 1}}, {{r.xMax(), r.yMin(), 0}, c, {1, 0}});
}

void Graphic::ReadFields(const nlohmann::json& f) {
  FieldValues::Read(f, "color", color_);
  FieldValues::Read(f, "raycastTarget", raycastTarget_);
  // The fields were written directly, past the setters that would have marked the mesh dirty.
  dirty_ = true;
}

nlohmann::json Graphic::WriteFields() const {
  return {{"color", FieldValues::Write(color_)}, {"raycastTarget", raycastTarget_}};
}

}  // namespace quill::engine::ui

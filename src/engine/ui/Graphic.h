#pragma once
// Something drawn on a canvas: a colour, a mesh built from the object's rectangle, and
// whether pointer input may hit it. The mesh is rebuilt only when the graphic was marked
// dirty or its rectangle changed; after filling it, the graphic hands it to every enabled
// MeshModifier on its object, in component order. Renderers and hit tests read graphics
// through the canvas's draw list; graphics never draw themselves.

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/MeshBuilder.h"

namespace quill::engine {
struct Texture;
}  // namespace quill::engine

namespace quill::engine::ui {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
 public:
  const Color& color() const noexcept { return color_; }
  void SetColor(const Color& value);
  // A multiplier set by state transitions (a pressed button's tint), kept apart from the
  // colour the template or a script chose.
  const Color& tint() const noexcept { return tint_; }
  void SetTint(const Color& value);
  bool raycastTarget() const noexcept { return raycastTarget_; }
  void SetRaycastTarget(bool value);

  RectTransform& rectTransform() const;
  Canvas* canvas() const;

  void SetVerticesDirty();
  bool verticesDirty() const noexcept { return dirty_; }
  // The mesh in the object's local space, rebuilt first when needed.
  const MeshBuilder& mesh();
  // How many times the mesh was built (tests check that clean graphics are not rebuilt).
  int rebuildCount() const noexcept { return rebuildCount_; }

  // The picture the mesh's texture coordinates refer to, or null for plain colour.
  virtual const Texture* mainTexture() const { return nullptr; }
  // Hit test at a point already known to be inside the rectangle.
  virtual bool Raycast(Vector2 localPoint) const {
    (void)localPoint;
    return raycastTarget_;
  }

  void OnEnable() override;
  void OnDisable() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 protected:
  // Fills the builder (cleared before) for the rectangle `rect` in local space.
  virtual void OnPopulateMesh(MeshBuilder& builder, const Rect& rect);
  // The colour vertices get: colour times tint.
  Color vertexColor() const;

 private:
  void Rebuild();

  Color color_ = Color::white();
  Color tint_ = Color::white();
  bool raycastTarget_ = true;
  bool dirty_ = true;
  Rect builtRect_;
  int rebuildCount_ = 0;
  MeshBuilder mesh_;
};

}  // namespace quill::engine::ui

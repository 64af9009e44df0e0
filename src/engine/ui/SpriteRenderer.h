#pragma once
// A sprite standing in the world (a fish, a coin): drawn by every camera that sees its
// object, one world unit being `pixelsPerUnit` of the sprite's pixels, its pivot at the
// object's position. Renderers of the world are drawn in sorting order, then from far to
// near, and all of them below the screen's canvases.

#include <memory>
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/MeshBuilder.h"

namespace quill::engine::ui {

class SpriteRenderer : public Behaviour {
  QUILL_COMPONENT(SpriteRenderer)

  const std::shared_ptr<const Sprite>& sprite() const noexcept { return sprite_; }
  void SetSprite(std::shared_ptr<const Sprite> sprite) { sprite_ = std::move(sprite); }
  const Color& color() const noexcept { return color_; }
  void SetColor(const Color& value) noexcept { color_ = value; }
  int sortingOrder() const noexcept { return sortingOrder_; }
  void SetSortingOrder(int value) noexcept { sortingOrder_ = value; }

  // The sprite's quad in the object's local space (empty without a sprite).
  void BuildMesh(MeshBuilder& out) const;

  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  std::shared_ptr<const Sprite> sprite_;
  std::string spriteName_;
  Color color_ = Color::white();
  int sortingOrder_ = 0;
};

}  // namespace quill::engine::ui

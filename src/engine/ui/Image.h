#pragma once
// A graphic showing a sprite (or plain colour without one): stretched over the rectangle
// (simple), with its borders kept unstretched (sliced), or cut to a fraction of the
// rectangle from one side (filled, horizontal or vertical).

#include <memory>
#include <string>

#include "engine/assets/Sprite.h"
#include "engine/ui/Graphic.h"

namespace quill::engine::ui {

class Image : public Graphic {
  QUILL_COMPONENT(Image)

  enum class Type { Simple, Sliced, Filled };
  enum class FillMethod { Horizontal, Vertical };

  const std::shared_ptr<const Sprite>& sprite() const noexcept { return sprite_; }
  void SetSprite(std::shared_ptr<const Sprite> sprite);
  Type type() const noexcept { return type_; }
  void SetType(Type value);
  float fillAmount() const noexcept { return fillAmount_; }
  // Clamped to 0..1; NaN counts as 0.
  void SetFillAmount(float value);
  FillMethod fillMethod() const noexcept { return fillMethod_; }
  void SetFillMethod(FillMethod value);
  // 0 fills from the left (or bottom), 1 from the right (or top).
  int fillOrigin() const noexcept { return fillOrigin_; }
  void SetFillOrigin(int value);
  // The sprite's size in pixels (0 without a sprite).
  Vector2 nativeSize() const;
  void SetNativeSize();

  const Texture* mainTexture() const override { return sprite_ ? sprite_->texture.get() : nullptr; }
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 protected:
  void OnPopulateMesh(MeshBuilder& builder, const Rect& rect) override;

 private:
  Rect SpriteUv() const;
  void PopulateSliced(MeshBuilder& builder, const Rect& rect, const Rect& uv);
  void PopulateFilled(MeshBuilder& builder, const Rect& rect, const Rect& uv);

  std::shared_ptr<const Sprite> sprite_;
  std::string spriteName_;
  Type type_ = Type::Simple;
  float fillAmount_ = 1;
  FillMethod fillMethod_ = FillMethod::Horizontal;
  int fillOrigin_ = 0;
};

// A quad with the given corners and texture rectangle.
void AddRectQuad(MeshBuilder& builder, const Rect& position, const Rect& uv, const Color& color);

}  // namespace quill::engine::ui

#pragma once
// A graphic showing a whole texture (or the part uvRect names, in 0..1 texture units)
// stretched over its rectangle: camera pictures, head images, QR codes.

#include <memory>

#include "engine/assets/Sprite.h"
#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

namespace quill::engine::ui {

class RawImage : public Graphic {
  QUILL_COMPONENT(RawImage)

  const std::shared_ptr<const Texture>& texture() const noexcept { return texture_; }
  void SetTexture(std::shared_ptr<const Texture> texture);
  const Rect& uvRect() const noexcept { return uvRect_; }
  void SetUvRect(const Rect& value);

  const Texture* mainTexture() const override { return texture_.get(); }

 protected:
  void OnPopulateMesh(MeshBuilder& builder, const Rect& rect) override;

 private:
  std::shared_ptr<const Texture> texture_;
  Rect uvRect_{0, 0, 1, 1};
};

}  // namespace quill::engine::ui

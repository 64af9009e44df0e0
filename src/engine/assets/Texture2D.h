#pragma once
// A decoded image. Its pixels are a shared value, so a UI image keeps drawing what it was
// given even after the asset object is gone.

#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/Sprite.h"

namespace quill::engine {

class Texture2D final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kTexture;
  Texture2D(std::string name, ObjectId bundle, std::shared_ptr<const Texture> texture)
      : Asset(std::move(name), bundle), texture_(std::move(texture)) {}
  AssetKind kind() const noexcept override { return kKind; }
  int width() const noexcept { return texture_->width; }
  int height() const noexcept { return texture_->height; }
  const std::shared_ptr<const Texture>& texture() const noexcept { return texture_; }

 private:
  std::shared_ptr<const Texture> texture_;
};

}  // namespace quill::engine

#pragma once
// A sprite asset (scripts call it Sprite); its value is the UI's Sprite: a rectangle of a
// texture with nine-slice border, pivot and pixels per unit.

#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/Sprite.h"

namespace quill::engine {

class SpriteAsset final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kSprite;
  SpriteAsset(std::string name, ObjectId bundle, std::shared_ptr<const Sprite> sprite)
      : Asset(std::move(name), bundle), sprite_(std::move(sprite)) {}
  AssetKind kind() const noexcept override { return kKind; }
  const std::shared_ptr<const Sprite>& sprite() const noexcept { return sprite_; }

 private:
  std::shared_ptr<const Sprite> sprite_;
};

}  // namespace quill::engine

#pragma once
// Sprites gathered under a tag. The sprites are assets of the same bundle; an atlas whose
// bundle was unloaded with its objects hands out none.

#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/SpriteAsset.h"

namespace quill::engine {

class SpriteAtlas final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kSpriteAtlas;
  SpriteAtlas(std::string name, ObjectId bundle, std::string tag,
              std::vector<Handle<SpriteAsset>> sprites)
      : Asset(std::move(name), bundle), tag_(std::move(tag)), sprites_(std::move(sprites)) {}
  AssetKind kind() const noexcept override { return kKind; }
  const std::string& tag() const noexcept { return tag_; }
  int spriteCount() const noexcept { return static_cast<int>(sprites_.size()); }
  // By sprite name; nullptr when the atlas has none of that name.
  SpriteAsset* GetSprite(const std::string& name) const;
  std::vector<SpriteAsset*> GetSprites() const;

 private:
  std::string tag_;
  std::vector<Handle<SpriteAsset>> sprites_;
};

}  // namespace quill::engine

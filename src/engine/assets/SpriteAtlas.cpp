/*
 * Looks up an atlas's sprites through handles and skips those whose asset is gone, so GetSprites
 * can return fewer than spriteCount().
 */
#include "engine/assets/SpriteAtlas.h"

namespace quill::engine {

SpriteAsset* SpriteAtlas::GetSprite(const std::string& name) const {
  for (const Handle<SpriteAsset>& handle : sprites_) {
    SpriteAsset* sprite = handle.Get();
    // The first live sprite of that name wins when names repeat.
    if (sprite && sprite->name() == name) return sprite;
  }
  return nullptr;
}

std::vector<SpriteAsset*> SpriteAtlas::GetSprites() const {
  std::vector<SpriteAsset*> live;
  for (const Handle<SpriteAsset>& handle : sprites_) {
    if (SpriteAsset* sprite = handle.Get()) live.push_back(sprite);
  }
  return live;
}

}  // namespace quill::engine

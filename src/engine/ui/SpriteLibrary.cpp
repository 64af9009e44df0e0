#include "engine/ui/SpriteLibrary.h"

namespace quill::engine {

void SpriteLibrary::AddSprite(std::shared_ptr<const Sprite> sprite) {
  if (sprite) sprites_[sprite->name] = std::move(sprite);
}

void SpriteLibrary::AddTexture(std::shared_ptr<const Texture> texture) {
  if (texture) textures_[texture->name] = std::move(texture);
}

std::shared_ptr<const Sprite> SpriteLibrary::FindSprite(std::string_view name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : it->second;
}

std::shared_ptr<const Texture> SpriteLibrary::FindTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

}  // namespace quill::engine

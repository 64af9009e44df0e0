#include "engine/ui/SpriteLibrary.h"

#include "engine/assets/Resources.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/runtime/World.h"

namespace quill::engine::ui {

void SpriteLibrary::AddSprite(std::shared_ptr<const Sprite> sprite) {
  if (sprite) sprites_[sprite->name] = std::move(sprite);
}

void SpriteLibrary::AddTexture(std::shared_ptr<const Texture> texture) {
  if (texture) textures_[texture->name] = std::move(texture);
}

std::shared_ptr<const Sprite> SpriteLibrary::FindSprite(std::string_view name) const {
  auto it = sprites_.find(name);
  if (it != sprites_.end()) return it->second;
  return BuiltInSprite(name);
}

// Templates of the app package name the package's own pictures by path ("Art/button").
std::shared_ptr<const Sprite> SpriteLibrary::BuiltInSprite(std::string_view name) const {
  World* world = World::CurrentOrNull();
  if (!world || name.empty() ||
      (world->application().dataPath.empty() && !Resources::InstanceIfMade()))
    return nullptr;
  try {
    if (auto* asset = Resources::Instance().Load<SpriteAsset>(name)) return asset->sprite();
  } catch (const std::exception&) {
    // A name that is no readable resource is simply not a sprite.
  }
  return nullptr;
}

std::shared_ptr<const Texture> SpriteLibrary::FindTexture(std::string_view name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second;
}

}  // namespace quill::engine::ui

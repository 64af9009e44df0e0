#pragma once
// Where templates' sprite and texture names are looked up. The resource layer adds what
// its bundles hold; tests add their own. A sprite name that was not added is looked up
// among the app package's built-in resources by path ("Art/button").

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Sprite.h"
#include "engine/runtime/Singletion.h"

namespace quill::engine::ui {

class SpriteLibrary : public Singletion<SpriteLibrary> {
 public:
  void AddSprite(std::shared_ptr<const Sprite> sprite);
  void AddTexture(std::shared_ptr<const Texture> texture);
  std::shared_ptr<const Sprite> FindSprite(std::string_view name) const;
  std::shared_ptr<const Texture> FindTexture(std::string_view name) const;

 private:
  std::shared_ptr<const Sprite> BuiltInSprite(std::string_view name) const;

  std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites_;
  std::map<std::string, std::shared_ptr<const Texture>, std::less<>> textures_;
};

}  // namespace quill::engine::ui

// Sprite (SpriteAsset), a rectangle of a texture.
#include "engine/assets/SpriteAsset.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::SpriteAsset;
  m.Class<SpriteAsset, Asset>("Sprite").Doc("a rectangle of a texture with border and pivot");
}

}  // namespace quill::lua

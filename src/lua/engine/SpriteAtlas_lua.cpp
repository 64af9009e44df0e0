// SpriteAtlas, sprites gathered under a tag.
#include "engine/assets/SpriteAtlas.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::SpriteAtlas;
  m.Class<SpriteAtlas, Asset>("SpriteAtlas")
      .Doc("sprites gathered under a tag")
      .Property("tag", [](SpriteAtlas& a) { return a.tag(); })
      .Doc("the atlas's tag")
      .Property("spriteCount", [](SpriteAtlas& a) { return a.spriteCount(); })
      .Doc("how many sprites it holds")
      .Method("GetSprite", [](SpriteAtlas& a, const std::string& n) { return a.GetSprite(n); })
      .Doc("the sprite of that name, or nil");
}

}  // namespace quill::lua

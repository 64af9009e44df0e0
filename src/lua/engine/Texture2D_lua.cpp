// Texture2D, a decoded image.
#include "engine/assets/Texture2D.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::Texture2D;
  m.Class<Texture2D, Asset>("Texture2D")
      .Doc("a decoded image")
      .Property("width", [](Texture2D& t) { return t.width(); })
      .Doc("width in pixels")
      .Property("height", [](Texture2D& t) { return t.height(); })
      .Doc("height in pixels");
}

}  // namespace quill::lua

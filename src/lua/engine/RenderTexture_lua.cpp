// RenderTexture, an off-screen target's description.
#include "engine/assets/RenderTexture.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Asset;
  using engine::RenderTexture;
  m.Class<RenderTexture, Asset>("RenderTexture")
      .Doc("an off-screen target's description")
      .Property("width", [](RenderTexture& t) { return t.width(); })
      .Doc("width in pixels")
      .Property("height", [](RenderTexture& t) { return t.height(); })
      .Doc("height in pixels");
}

}  // namespace quill::lua

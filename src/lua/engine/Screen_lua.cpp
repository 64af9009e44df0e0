// Screen, the screen the client draws to.
#include "engine/runtime/World.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  m.StaticClass("Screen")
      .Doc("the screen the client draws to")
      .Property("width", [] { return engine::World::Current().screen().width; })
      .Doc("width in pixels")
      .Property("height", [] { return engine::World::Current().screen().height; })
      .Doc("height in pixels")
      .Property("dpi", [] { return engine::World::Current().screen().dpi; })
      .Doc("dots per inch");
}

}  // namespace quill::lua

// Vector2 as scripts reach it: a 2D value (UI positions and sizes).
#include "engine/math/Vector2.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  m.Class<engine::Vector2>("Vector2")
      .Doc("a 2D value (UI positions and sizes)")
      .Constructor<>()
      .Constructor<float, float>()
      .Doc("(0, 0), or the given x and y")
      .Property("x", &engine::Vector2::x)
      .Doc("the x part")
      .Property("y", &engine::Vector2::y)
      .Doc("the y part");
}

}  // namespace quill::lua

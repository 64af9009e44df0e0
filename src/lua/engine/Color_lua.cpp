// Color as scripts reach it: an RGBA value.
#include "engine/math/Color.h"
#include "lua/Bind.h"
#include "lua/engine/ValueText.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using detail::Printed;
  using engine::Color;
  // The three constructors differ in argument count: Color(1, 0, 0) is opaque red, and a fourth
  // argument sets alpha. The named colours are getters that return by value, so a script that
  // changes the channels of one result does not change what the next read of Color.white gives.
  m.Class<Color>("Color")
      .Doc("an RGBA colour with channels in 0..1")
      .Constructor<>()
      .Doc("opaque black (0, 0, 0, 1)")
      .Constructor<float, float, float>()
      .Doc("the opaque colour (r, g, b)")
      .Constructor<float, float, float, float>()
      .Doc("the colour (r, g, b, a)")
      .Property("r", &Color::r)
      .Doc("red, 0..1")
      .Property("g", &Color::g)
      .Doc("green, 0..1")
      .Property("b", &Color::b)
      .Doc("blue, 0..1")
      .Property("a", &Color::a)
      .Doc("alpha (opacity), 0..1")
      .StaticProperty("white", [] { return Color::white(); })
      .Doc("(1, 1, 1, 1)")
      .StaticProperty("black", [] { return Color::black(); })
      .Doc("(0, 0, 0, 1)")
      .StaticProperty("clear", [] { return Color::clear(); })
      .Doc("(0, 0, 0, 0), fully transparent")
      .StaticProperty("red", [] { return Color(1, 0, 0); })
      .Doc("(1, 0, 0, 1)")
      .StaticProperty("green", [] { return Color(0, 1, 0); })
      .Doc("(0, 1, 0, 1)")
      .StaticProperty("blue", [] { return Color(0, 0, 1); })
      .Doc("(0, 0, 1, 1)")
      .ToString([](const Color& c) {
        // Three decimals are for reading, not for comparing: Color(1, 0.5, 0) prints RGBA(1.000,
        // 0.500, 0.000, 1.000), and colours closer than that can print alike.
        return Printed("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
      });
}

}  // namespace quill::lua

// Vector3 as scripts reach it: a value, copied in and out.
#include "engine/math/Vector3.h"
#include "lua/Bind.h"
#include "lua/engine/ValueText.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using detail::Printed;
  using engine::Vector3;
  m.Class<Vector3>("Vector3")
      .Doc("a 3D vector: positions, directions, scales and Euler angles in degrees")
      .Constructor<>()
      .Doc("the zero vector")
      .Constructor<float, float, float>()
      .Doc("the vector (x, y, z)")
      .Factory([](float x, float y) { return Vector3(x, y, 0); })
      .Doc("the vector (x, y, 0)")
      .Property("x", &Vector3::x)
      .Doc("the x component")
      .Property("y", &Vector3::y)
      .Doc("the y component")
      .Property("z", &Vector3::z)
      .Doc("the z component")
      .Property("magnitude", &Vector3::magnitude)
      .Doc("the length")
      .Property("normalized", &Vector3::normalized)
      .Doc("the vector scaled to length 1 (the zero vector stays zero)")
      .Method("Add", [](Vector3& a, const Vector3& b) { return a + b; })
      .Doc("a new vector: this plus b")
      .Method("Sub", [](Vector3& a, const Vector3& b) { return a - b; })
      .Doc("a new vector: this minus b")
      .Method("Mul", [](Vector3& a, float s) { return a * s; })
      .Doc("a new vector: this times s")
      .Method("Set", [](Vector3& a, float x, float y, float z) { a = Vector3(x, y, z); })
      .Doc("changes this vector in place")
      .Static("Distance", &Vector3::Distance)
      .Doc("the distance between two points")
      .Static("Lerp", &Vector3::Lerp)
      .Doc("the point t of the way from a to b (t is not clamped)")
      .StaticProperty("zero", [] { return Vector3::zero(); })
      .Doc("(0, 0, 0)")
      .StaticProperty("one", [] { return Vector3::one(); })
      .Doc("(1, 1, 1)")
      .StaticProperty("up", [] { return Vector3::up(); })
      .Doc("(0, 1, 0)")
      .ToString([](const Vector3& v) { return Printed("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); });
}

}  // namespace quill::lua

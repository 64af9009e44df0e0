// Quaternion as scripts reach it: a rotation value.
#include "engine/math/Quaternion.h"
#include "lua/Bind.h"
#include "lua/engine/ValueText.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using detail::Printed;
  using engine::Quaternion;
  // The four-number constructor does not normalise, so a script that wants a rotation must pass
  // unit length itself or use Euler or AngleAxis. Both of those take degrees: Euler(0, 90, 0) is a
  // quarter turn about y, roughly (0, 0.70711, 0, 0.70711).
  m.Class<Quaternion>("Quaternion")
      .Doc("a rotation, as a unit quaternion")
      .Constructor<>()
      .Doc("the identity rotation")
      .Constructor<float, float, float, float>()
      .Doc("the quaternion (x, y, z, w), taken as given")
      .Property("x", &Quaternion::x)
      .Doc("the x component")
      .Property("y", &Quaternion::y)
      .Doc("the y component")
      .Property("z", &Quaternion::z)
      .Doc("the z component")
      .Property("w", &Quaternion::w)
      .Doc("the w component")
      .Property("eulerAngles", &Quaternion::eulerAngles)
      .Doc("the rotation as Euler angles in degrees, each in [0, 360)")
      .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
      .Doc("the rotation by z degrees about z, then x about x, then y about y")
      .Static("AngleAxis", &Quaternion::AngleAxis)
      .Doc("the rotation by degrees about axis")
      .StaticProperty("identity", [] { return Quaternion::Identity(); })
      .Doc("the rotation that changes nothing")
      .ToString([](const Quaternion& q) {
        // Prints x, y, z and then w, the constructor's order, so the identity reads (0.00000,
        // 0.00000, 0.00000, 1.00000).
        return Printed("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w);
      });
}

}  // namespace quill::lua

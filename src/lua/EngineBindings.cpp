/*
 * Describes the engine's value types, scene objects and global services to a Module, so that Lua
 * scripts can create them, read them and call them. Value types are bound with constructors and
 * operations that return new values; scene objects are bound through pointers and made by the
 * engine's own functions. Services such as the clock have no instance: their accessors look up the
 * current World when a script uses them. In each chain a Doc text describes the entry just before
 * it, so an entry and its Doc must be moved together.
 */
#include "lua/EngineBindings.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "lua/Module.h"

namespace quill::lua {

namespace {

using engine::Behaviour;
using engine::Color;
using engine::Component;
using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// tostring of a value type shows its value, as the engine's own editors print it.
template <class... F>
std::string Printed(const char* format, F... values) {
  // Room for 95 characters and the terminator. A longer result is cut off there by snprintf
  // instead of running past the buffer, as can happen with components near the float limit, which
  // print dozens of digits each.
  char text[96];
  // The format comes in as a parameter, so it must hold one floating-point conversion such as %.2f
  // per value, in order. The cast makes every argument the double that such a conversion reads,
  // whatever arithmetic type was passed.
  std::snprintf(text, sizeof text, format, static_cast<double>(values)...);
  // Copies the characters into the returned string, since the buffer ends with this call.
  return text;
}

void BindMath(Module& m) {
  // The two-number form is a Factory because it has to fill in z itself: Vector3(3, 4) gives (3,
  // 4, 0), whose magnitude is 5. Add, Sub and Mul leave their operands alone and return a new
  // vector, while Set assigns through the reference and so changes the vector it is called on.
  // magnitude and normalized are computed from the components and have no setter here. Lerp takes
  // t as it comes: from (0, 0, 0) to (10, 0, 0), t = 1.5 gives (15, 0, 0).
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
  // The four-number constructor does not normalise, so a script that passes raw components must
  // pass a unit quaternion to get a pure rotation; Euler and AngleAxis build one from degrees.
  // Example: 90 degrees about the y axis is about (0, 0.70711, 0, 0.70711).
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
        // Components of a unit quaternion lie in -1..1, where two decimals would hide small
        // rotations, hence five. Four negative components take 40 characters, well within the
        // buffer of Printed.
        return Printed("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w);
      });
  // Channels are fractions, not bytes: full red is 1, not 255. The three-number constructor leaves
  // alpha at 1, which red, green and blue below rely on to be opaque.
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
        // Prints the channels as they are stored, without clamping: red reads RGBA(1.000, 0.000,
        // 0.000, 1.000).
        return Printed("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
      });
}

void BindObjects(Module& m) {
  // Scripts make objects through GameObject::Create and end them through the two Destroy
  // functions; no C++ constructor is exposed. activeSelf is the object's own switch and changes
  // through SetActive, while activeInHierarchy also depends on the parents: a child switched on
  // under an inactive parent reads true for the first and false for the second. Find returns
  // active objects, so a script that deactivates one should keep its reference to switch it on
  // again.
  m.Class<GameObject>("GameObject")
      .Doc("an object of the scene; its components give it behaviour")
      .Factory([](const std::string& name) { return GameObject::Create(name); })
      .Doc("a new active object of this name at the scene's root")
      .Property(
          "name", [](GameObject& g) { return g.name(); },
          [](GameObject& g, std::string n) { g.SetName(std::move(n)); })
      .Doc("the object's name (Find looks objects up by it)")
      .Property("activeSelf", &GameObject::activeSelf)
      .Doc("whether the object itself is set active")
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Doc("whether the object and all its parents are active")
      .Property("transform", &GameObject::transform)
      .Doc("the object's place in the scene tree")
      .Method("SetActive", &GameObject::SetActive)
      .Doc("activates or deactivates the object (OnEnable / OnDisable run)")
      .Method("AddComponent",
              [](GameObject& g, const std::string& type) { return g.AddComponentByName(type); })
      .Doc("adds a component by its type name; nil when no such type is known")
      .Method("GetComponent",
              [](GameObject& g, const std::string& type) { return g.GetComponentByTypeName(type); })
      .Doc("the first live component of this type name, or nil")
      .Static("Find", [](const std::string& name) { return GameObject::Find(name); })
      .Doc("the active object of this name or \"a/b/c\" path, or nil")
      .Static("Destroy",
              [](engine::Object* o) {
                // A null object is skipped, so the call then does nothing. Otherwise the object
                // stays until the end of the frame, and code later in the same frame can still
                // meet it.
                if (o) engine::Destroy(o);
              })
      .Doc("destroys an object or component at the end of the frame")
      .Static("DestroyImmediate",
              [](engine::Object* o) {
                // The same null rule as Destroy, but the object is gone when this returns, so the
                // caller must not go on using it.
                if (o) engine::DestroyImmediate(o);
              })
      .Doc("destroys an object or component now");

  // The base that Behaviour and Transform name below, holding what they share. It has no
  // constructor or factory here: scripts get components from a GameObject, through AddComponent,
  // GetComponent or transform.
  m.Class<Component>("Component")
      .Doc("a part of a game object that gives it data or behaviour")
      .Property("gameObject", &Component::gameObject)
      .Doc("the object this component belongs to")
      .Property("transform", &Component::transform)
      .Doc("the object's transform")
      .Property("name", [](Component& c) { return c.name(); })
      .Doc("the object's name")
      .Method("GetComponent",
              [](Component& c, const std::string& type) {
                // The search runs on the owning object, so the result is the same as calling
                // GetComponent on the object itself, and the component asking may be the one
                // found.
                return c.gameObject()->GetComponentByTypeName(type);
              })
      .Doc("the first live component of this type name on the same object, or nil");
  // enabled is the component's own switch and can be set; isActiveAndEnabled is derived and
  // read-only. With enabled true on an object whose parent is inactive, the second still reads
  // false.
  m.Class<Behaviour, Component>("Behaviour")
      .Doc("a component that can be switched on and off")
      .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
      .Doc("whether the component runs its callbacks")
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled)
      .Doc("enabled, and its object active in the hierarchy");

  // A pointer to a member function carries no default arguments, so WithDefaults supplies true for
  // worldPositionStays when a script leaves it out; the parent setter calls SetParent directly and
  // gets the C++ default. Keeping the world position rewrites the local one: a child at world (5,
  // 0, 0) put under an unrotated, unscaled parent at (2, 0, 0) gets localPosition (3, 0, 0). Child
  // indices start at 0, unlike Lua's own sequences, so the last child is at childCount - 1.
  m.Class<Transform, Component>("Transform")
      .Doc("position, rotation and scale of an object, and its place in the tree")
      .Property("position", &Transform::position, &Transform::SetPosition)
      .Doc("the position in the world")
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Doc("the position relative to the parent")
      .Property("rotation", &Transform::rotation, &Transform::SetRotation)
      .Doc("the rotation in the world")
      .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
      .Doc("the rotation relative to the parent")
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
      .Doc("the world rotation as Euler angles in degrees")
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
      .Doc("the local rotation as Euler angles in degrees")
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .Doc("the scale relative to the parent")
      .Property("lossyScale", &Transform::lossyScale)
      .Doc("the resulting scale in the world")
      .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
      .Doc("the parent transform, nil at the root; setting it keeps the world position")
      .Property("childCount", &Transform::childCount)
      .Doc("the number of children")
      .Method("SetParent", WithDefaults(&Transform::SetParent, true))
      .Doc("moves under parent (nil: to the root); worldPositionStays keeps the world position")
      .Method("GetChild", &Transform::GetChild)
      .Doc("the child at a 0-based index")
      .Method("Find", [](Transform& t, const std::string& path) { return t.Find(path); })
      .Doc("the descendant at this \"a/b\" path of child names, or nil")
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Doc("the 0-based index among the parent's children")
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
      .Doc("moves to a 0-based index among the parent's children")
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Doc("moves to the front of the parent's children")
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
      .Doc("moves to the end of the parent's children");
}

void BindFacts(Module& m) {
  // The explicit reference return matters: with a deduced type the lambda would return a copy, and
  // the timeScale setter would change that copy instead of the clock. It captures nothing, so the
  // accessors can hold their own copies after BindFacts returns, and it asks for the current World
  // on each call.
  auto time = []() -> engine::Time& { return engine::World::Current().time(); };
  m.StaticClass("Time")
      .Doc("the frame clock")
      .Property("deltaTime", [time] { return time().deltaTime; })
      .Doc("seconds the last frame took, scaled by timeScale")
      .Property("unscaledDeltaTime", [time] { return time().unscaledDeltaTime; })
      .Doc("seconds the last frame took, unscaled")
      .Property("time", [time] { return time().time; })
      .Doc("scaled seconds since the start")
      .Property("unscaledTime", [time] { return time().unscaledTime; })
      .Doc("unscaled seconds since the start")
      .Property("realtimeSinceStartup", [] { return engine::World::Current().clock().Now(); })
      .Doc(
          "wall-clock seconds since the start, read when asked (a fixed or paced clock: "
          "frames times the frame period)")
      .Property("fixedDeltaTime", [time] { return time().fixedDeltaTime; })
      .Doc("seconds between fixed steps")
      .Property("frameCount", [time] { return time().frameCount; })
      .Doc("frames run so far")
      .Property(
          "timeScale", [time] { return time().timeScale; },
          [time](double s) {
            // NaN needs its own test before the clamp: NaN < 0 is false, so it would pass through
            // and be stored. Throwing here leaves the old scale in place.
            if (std::isnan(s))
              throw ArgumentError("Time.timeScale takes a number 0 or more, not NaN");
            // Negative scales become 0, so game time can pause but not run backwards: -2 stores 0,
            // 0.5 stores 0.5.
            time().timeScale = s < 0 ? 0 : s;
          })
      .Doc("how fast game time runs (1 normal, 0 paused; below 0 reads as 0, NaN is refused)");
  // Read from the World at each access and without setters, so a script that needs the current
  // size should ask again rather than keep an old value.
  m.StaticClass("Screen")
      .Doc("the screen the client draws to")
      .Property("width", [] { return engine::World::Current().screen().width; })
      .Doc("width in pixels")
      .Property("height", [] { return engine::World::Current().screen().height; })
      .Doc("height in pixels")
      .Property("dpi", [] { return engine::World::Current().screen().dpi; })
      .Doc("dots per inch");
  // targetFrameRate is the one writable entry, and its number is stored as given, -1 included.
  // Quit files a request with the World and does not end the client on the spot.
  m.StaticClass("Application")
      .Doc("the running client")
      .Property(
          "targetFrameRate", [] { return engine::World::Current().application().targetFrameRate; },
          [](int fps) { engine::World::Current().application().targetFrameRate = fps; })
      .Doc("the frame rate the client aims for (-1: as fast as the platform allows)")
      .Property("persistentDataPath",
                [] { return engine::World::Current().application().persistentDataPath; })
      .Doc("the folder where the client keeps its data between runs")
      .Property("version", [] { return engine::World::Current().application().version; })
      .Doc("the app's version text")
      .Function("Quit", [] { engine::World::Current().RequestQuit(); })
      .Doc("ends the client after this frame");
  // Spelled with a capital D, so it is a different global from Lua's own debug library. The three
  // functions differ in the level they log at.
  m.StaticClass("Debug")
      .Doc("the client log")
      .Function("Log", [](const std::string& text) { engine::LogInfo(text); })
      .Doc("writes an info line")
      .Function("LogWarning", [](const std::string& text) { engine::LogWarning(text); })
      .Doc("writes a warning line")
      .Function("LogError", [](const std::string& text) { engine::LogError(text); })
      .Doc("writes an error line");
}

}  // namespace

// The one function here visible outside this source; the three binders it calls have internal
// linkage, so a new group of classes has to be added to this list to reach scripts.
void BindEngineClasses(Module& m) {
  BindMath(m);
  BindObjects(m);
  BindFacts(m);
}

}  // namespace quill::lua

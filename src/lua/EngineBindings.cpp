#include "lua/EngineBindings.h"

#include <cmath>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"
#include "engine/World.h"
#include "lua/Module.h"

namespace quill::lua {

namespace {

using engine::Behaviour;
using engine::Component;
using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

void BindMath(Module& m) {
  m.Class<Vector3>("Vector3")
      .Constructor<>()
      .Constructor<float, float, float>()
      .Factory([](float x, float y) { return Vector3(x, y, 0); })
      .Property("x", &Vector3::x)
      .Property("y", &Vector3::y)
      .Property("z", &Vector3::z)
      .Property("magnitude", &Vector3::magnitude)
      .Property("normalized", &Vector3::normalized)
      .Method("Add", [](Vector3& a, const Vector3& b) { return a + b; })
      .Method("Sub", [](Vector3& a, const Vector3& b) { return a - b; })
      .Method("Mul", [](Vector3& a, float s) { return a * s; })
      .Method("Set", [](Vector3& a, float x, float y, float z) { a = Vector3(x, y, z); })
      .Static("Distance", &Vector3::Distance)
      .Static("Lerp", &Vector3::Lerp)
      .StaticProperty("zero", [] { return Vector3::zero(); })
      .StaticProperty("one", [] { return Vector3::one(); })
      .StaticProperty("up", [] { return Vector3::up(); });
  m.Class<Quaternion>("Quaternion")
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Property("x", &Quaternion::x)
      .Property("y", &Quaternion::y)
      .Property("z", &Quaternion::z)
      .Property("w", &Quaternion::w)
      .Property("eulerAngles", &Quaternion::eulerAngles)
      .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
      .Static("AngleAxis", &Quaternion::AngleAxis)
      .StaticProperty("identity", [] { return Quaternion::Identity(); });
}

void BindObjects(Module& m) {
  m.Class<GameObject>("GameObject")
      .Factory([](const std::string& name) { return GameObject::Create(name); })
      .Property(
          "name", [](GameObject& g) { return g.name(); },
          [](GameObject& g, std::string n) { g.SetName(std::move(n)); })
      .Property("activeSelf", &GameObject::activeSelf)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Property("transform", &GameObject::transform)
      .Method("SetActive", &GameObject::SetActive)
      .Method("AddComponent",
              [](GameObject& g, const std::string& type) { return g.AddComponentByName(type); })
      .Method("GetComponent",
              [](GameObject& g, const std::string& type) { return g.GetComponentByTypeName(type); })
      .Static("Find", [](const std::string& name) { return GameObject::Find(name); })
      .Static("Destroy",
              [](engine::Object* o) {
                if (o) engine::Destroy(o);
              })
      .Static("DestroyImmediate", [](engine::Object* o) {
        if (o) engine::DestroyImmediate(o);
      });

  m.Class<Component>("Component")
      .Property("gameObject", &Component::gameObject)
      .Property("transform", &Component::transform)
      .Property("name", [](Component& c) { return c.name(); })
      .Method("GetComponent", [](Component& c, const std::string& type) {
        return c.gameObject()->GetComponentByTypeName(type);
      });
  m.Class<Behaviour, Component>("Behaviour")
      .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
      .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);

  m.Class<Transform, Component>("Transform")
      .Property("position", &Transform::position, &Transform::SetPosition)
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Property("rotation", &Transform::rotation, &Transform::SetRotation)
      .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .Property("lossyScale", &Transform::lossyScale)
      .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.SetParent(p); })
      .Property("childCount", &Transform::childCount)
      .Method("SetParent", WithDefaults(&Transform::SetParent, true))
      .Method("GetChild", &Transform::GetChild)
      .Method("Find", [](Transform& t, const std::string& path) { return t.Find(path); })
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling);
}

void BindFacts(Module& m) {
  auto time = []() -> engine::Time& { return engine::World::Current().time(); };
  m.StaticClass("Time")
      .Property("deltaTime", [time] { return time().deltaTime; })
      .Property("unscaledDeltaTime", [time] { return time().unscaledDeltaTime; })
      .Property("time", [time] { return time().time; })
      .Property("unscaledTime", [time] { return time().unscaledTime; })
      .Property("realtimeSinceStartup", [time] { return time().realtimeSinceStartup; })
      .Property("fixedDeltaTime", [time] { return time().fixedDeltaTime; })
      .Property("frameCount", [time] { return time().frameCount; })
      .Property(
          "timeScale", [time] { return time().timeScale; },
          [time](double s) {
            if (std::isnan(s))
              throw ArgumentError("Time.timeScale takes a number 0 or more, not NaN");
            time().timeScale = s < 0 ? 0 : s;
          });
  m.StaticClass("Screen")
      .Property("width", [] { return engine::World::Current().screen().width; })
      .Property("height", [] { return engine::World::Current().screen().height; })
      .Property("dpi", [] { return engine::World::Current().screen().dpi; });
  m.StaticClass("Application")
      .Property(
          "targetFrameRate", [] { return engine::World::Current().application().targetFrameRate; },
          [](int fps) { engine::World::Current().application().targetFrameRate = fps; })
      .Property("persistentDataPath",
                [] { return engine::World::Current().application().persistentDataPath; })
      .Property("version", [] { return engine::World::Current().application().version; })
      .Function("Quit", [] { engine::World::Current().RequestQuit(); });
  m.StaticClass("Debug")
      .Function("Log", [](const std::string& text) { engine::LogInfo(text); })
      .Function("LogWarning", [](const std::string& text) { engine::LogWarning(text); })
      .Function("LogError", [](const std::string& text) { engine::LogError(text); });
}

}  // namespace

void BindEngineClasses(Module& m) {
  BindMath(m);
  BindObjects(m);
  BindFacts(m);
}

}  // namespace quill::lua

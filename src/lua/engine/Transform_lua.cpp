// Transform as scripts reach it: position, rotation, scale and the scene tree.
#include "engine/scene/Transform.h"
#include "lua/Bind.h"

namespace quill::lua {

QUILL_LUA_BINDINGS(Engine) {
  using engine::Component;
  using engine::Transform;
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

}  // namespace quill::lua

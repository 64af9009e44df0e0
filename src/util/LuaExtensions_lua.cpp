// LuaExtensions as scripts reach it: short setters for transform and UI-rectangle values.
#include "lua/Bind.h"
#include "util/GameUtilsTransform.h"
#include "util/ObjectForms.h"

namespace quill::util {

// Every operation is registered twice under one name, once taking a GameObject and once a
// Component, and both forms end in the same LuaExtensions function, which takes an engine::Object.
// An operation added with only one form would lack the other kind of argument. The wrappers pass
// the pointer on without testing it, so handling nil or a destroyed object is left to the
// LuaExtensions functions themselves.
QUILL_LUA_BINDINGS(GameUtilsTransform) {
  using LE = LuaExtensions;
  // ForObject and ForComponent deduce the remaining parameters from the function pointer. Each
  // name given here must therefore resolve to one static function whose first parameter is
  // engine::Object*; an overload set with two such functions would not compile. Scripts see the
  // same parameters after the object in both forms.
  m.StaticClass("LuaExtensions")
      .Doc("short setters for common transform and UI-rectangle values")
      .Function("SetPos", ForObject(&LE::SetPos), ForComponent(&LE::SetPos))
      .Doc("sets the local position (a NaN x counts as 0; nothing for a gone object)")
      .Function("SetSize", ForObject(&LE::SetSize), ForComponent(&LE::SetSize))
      .Doc("sets the UI rectangle's size (a NaN x counts as 0)")
      .Function("SetAnchPos", ForObject(&LE::SetAnchPos), ForComponent(&LE::SetAnchPos))
      .Doc("sets the anchored position (nothing without a UI rectangle)")
      .Function("SetAnchorMin", ForObject(&LE::SetAnchorMin), ForComponent(&LE::SetAnchorMin))
      .Doc("sets the lower-left anchor (nothing without a UI rectangle)")
      .Function("SetAnchorMax", ForObject(&LE::SetAnchorMax), ForComponent(&LE::SetAnchorMax))
      .Doc("sets the upper-right anchor (nothing without a UI rectangle)")
      .Function("SetOffsetMin", ForObject(&LE::SetOffsetMin), ForComponent(&LE::SetOffsetMin))
      .Doc("sets the lower-left offset (nothing without a UI rectangle)")
      .Function("SetOffsetMax", ForObject(&LE::SetOffsetMax), ForComponent(&LE::SetOffsetMax))
      .Doc("sets the upper-right offset (nothing without a UI rectangle)")
      .Function("SetAnchPivot", ForObject(&LE::SetAnchPivot), ForComponent(&LE::SetAnchPivot))
      .Doc("sets the pivot (nothing without a UI rectangle)")
      .Function("SetScale", ForObject(&LE::SetScale), ForComponent(&LE::SetScale))
      .Doc("sets the local scale")
      .Function("AddPos", ForObject(&LE::AddPos), ForComponent(&LE::AddPos))
      .Doc("adds to the local position")
      .Function("SetRotation", ForObject(&LE::SetRotation), ForComponent(&LE::SetRotation))
      .Doc("sets the local rotation from Euler angles in degrees")
      .Function("AddRotation", ForObject(&LE::AddRotation), ForComponent(&LE::AddRotation))
      .Doc("adds to the local Euler angles")
      .Function("OnSetActive", ForObject(&LE::OnSetActive), ForComponent(&LE::OnSetActive))
      .Doc("shows or hides the object (nothing when it is gone)")
      .Function("IsNull", ForObject(&LE::IsNull), ForComponent(&LE::IsNull))
      .Doc("true for nil or a destroyed object")
      .Function("IsActive", ForObject(&LE::IsActive), ForComponent(&LE::IsActive))
      .Doc("the object's own active flag (false when gone)");
}

}  // namespace quill::util

// GameUtils' transform and tween helpers (the tween handle they return is bound with the
// UI model's classes).
#include "engine/tween/TweenManager.h"
#include "lua/Bind.h"
#include "util/GameUtilsTransform.h"
#include "util/ObjectForms.h"

namespace quill::util {

QUILL_LUA_BINDINGS(GameUtilsTransform) {
  using GU = GameUtilsTransform;
  m.StaticClass("GameUtils")
      .Function("GetPosition", ForObject(&GU::GetPosition), ForComponent(&GU::GetPosition))
      .Doc("the world position as x, y, z")
      .Function("SetPosition", ForObject(&GU::SetPosition), ForComponent(&GU::SetPosition))
      .Doc("sets the world position")
      .Function("GetLocalPosition", ForObject(&GU::GetLocalPosition),
                ForComponent(&GU::GetLocalPosition))
      .Doc("the local position as x, y, z")
      .Function("SetLocalPosition", ForObject(&GU::SetLocalPosition),
                ForComponent(&GU::SetLocalPosition))
      .Doc("sets the local position")
      .Function("GetLocalScale", ForObject(&GU::GetLocalScale), ForComponent(&GU::GetLocalScale))
      .Doc("the local scale as x, y, z")
      .Function("SetLocalScale", ForObject(&GU::SetLocalScale), ForComponent(&GU::SetLocalScale))
      .Doc("sets the local scale")
      .Function("GetEulerAngle", ForObject(&GU::GetEulerAngle), ForComponent(&GU::GetEulerAngle))
      .Doc("the local Euler angles in degrees as x, y, z")
      .Function("SetEulerAngle", ForObject(&GU::SetEulerAngle), ForComponent(&GU::SetEulerAngle))
      .Doc("sets the local Euler angles in degrees")
      .Function("SetRectPosition", ForObject(&GU::SetRectPosition),
                ForComponent(&GU::SetRectPosition))
      .Doc("sets the anchored position; nothing for an object without a UI rectangle")
      .Function("SetAnchoredPosition", ForObject(&GU::SetAnchoredPosition),
                ForComponent(&GU::SetAnchoredPosition))
      .Doc("sets the anchored position (a UI rectangle is required)")
      .Function("SetAnchoredPosition3D", ForObject(&GU::SetAnchoredPosition3D),
                ForComponent(&GU::SetAnchoredPosition3D))
      .Doc("sets the anchored position and z (a UI rectangle is required)")
      .Function("LookAt", ForObject(&GU::LookAtFlat), ForComponent(&GU::LookAtFlat),
                ForObject(&GU::LookAt), ForComponent(&GU::LookAt))
      .Doc("turns the object to look at (x, z) at its own height, or at (x, y, z)")
      .Function("SetTransformUp", ForObject(&GU::SetTransformUp), ForComponent(&GU::SetTransformUp))
      .Doc("turns the object so that its up axis points along the direction")
      .Function("SetTransformForward", ForObject(&GU::SetTransformForward),
                ForComponent(&GU::SetTransformForward))
      .Doc("turns the object so that its forward axis points along the direction")
      .Function("SetRotation", &GU::SetRotation)
      .Doc("faces away from point x, y, z; each of lx, ly, lz that is -1 keeps the computed angle")
      .Function("SetBoxColliderSize", &GU::SetBoxColliderSize)
      .Doc("multiplies the object's box collider size by the factor; nothing without one")
      .Function(
          "SetLayer",
          [](engine::GameObject* go, const std::string& name, bool children) {
            GU::SetLayer(go, name, children);
          },
          [](engine::GameObject* go, int index, bool children) {
            GU::SetLayer(go, index, children);
          })
      .Doc("sets the layer by name or number, with includeChild for every descendant too")
      .Function("GetComponent", &GU::GetComponent)
      .Doc("the object's component of that type name, added first when it has none")
      .Function(
          "CopyUITemplate",
          [](engine::GameObject* c, engine::GameObject* p) { return GU::CopyUITemplate(c, p); },
          [](engine::GameObject* c, engine::Component* p) { return GU::CopyUITemplate(c, p); })
      .Doc("a copy of the object under parent (world placement kept), with unit local scale")
      .Function("DoNumber", &GU::DoNumber)
      .Doc(
          "counts the label's number from one value to another over the seconds; returns the tween")
      .Function("DoTxtColor", &GU::DoTxtColor)
      .Doc("tweens the label's colour to r, g, b (alpha 1) over the seconds; returns the tween")
      .Function("DelayedCall", &GU::DelayedCall)
      .Doc("calls the function after that many real seconds")
      .Function("DelayShow", &GU::DelayShow)
      .Doc("writes \"!!!!!\" to the log and does nothing else")
      .Function("World2UILocalPosition", &GU::World2UILocalPosition)
      .Doc(
          "the world point, as the camera shows it on screen, in the UI rectangle's local "
          "coordinates ((0, 0) when it misses the rectangle's plane)")
      .Function("IsInputTouchOverUI", &GU::IsInputTouchOverUI)
      .Doc("whether a UI graphic lies under the current pointer")
      .Function("KillTweens",
                [](engine::Component* target, bool complete) {
                  return target
                             ? engine::tween::TweenManager::Instance().Kill(target->Id(), complete)
                             : 0;
                })
      .Doc("kills the component's tweens (completing them with true); returns how many");
}

}  // namespace quill::util

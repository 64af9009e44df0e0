// GameUtils' transform and tween helpers, LuaExtensions and the tween handle scripts get.
#include "engine/tween/TweenManager.h"
#include "lua/Bind.h"
#include "util/GameUtilsTransform.h"

namespace quill::util {

namespace {
// Scripts pass a scene object or any of its components where an operation takes "an
// object or transform"; each such operation is bound in both forms.
template <class R, class... A>
auto ForObject(R (*f)(engine::Object*, A...)) {
  // The parameter list is deduced from the function's signature: &GU::SetPosition has R = void and
  // A = float, float, float, so the script function takes an object and three numbers. Only the
  // function pointer is captured, by value, so the lambda stays usable after this helper has
  // returned.
  return [f](engine::GameObject* o, A... a) -> R { return f(o, a...); };
}
template <class R, class... A>
auto ForComponent(R (*f)(engine::Object*, A...)) {
  // The pointer is passed on as the component it is, not exchanged for its GameObject here. That
  // matters to IsNull and IsActive, which test the component's own destruction; the other
  // operations get to the object through ObjectOf.
  return [f](engine::Component* c, A... a) -> R { return f(c, a...); };
}
}  // namespace

QUILL_LUA_BINDINGS(GameUtilsTransform) {
  using GU = GameUtilsTransform;
  using LE = LuaExtensions;
  using engine::tween::Tween;
  m.Class<engine::tween::Tween>("Tween")
      .Doc("a running tween; settings return it, so they chain")
      .Method("SetEase",
              [](Tween& t, const std::string& name) {
                auto ease = engine::tween::EaseByName(name);
                if (!ease)
                  throw std::invalid_argument("SetEase: no easing \"" + name +
                                              "\"; Linear, OutQuad, OutBack, InBack, InOutCubic "
                                              "and the other standard names are accepted");
                t.SetEase(*ease);
                return t.shared_from_this();
              })
      .Doc("the easing curve by name (Linear, OutQuad, OutBack, InBack, InOutCubic, ...)")
      .Method("SetDelay", [](Tween& t, float s) { return t.SetDelay(s).shared_from_this(); })
      .Doc("seconds before it starts")
      .Method("SetLoops", [](Tween& t, int n) { return t.SetLoops(n).shared_from_this(); })
      .Doc("how many runs (-1 forever)")
      .Method("SetUpdate", [](Tween& t, bool u) { return t.SetUpdate(u).shared_from_this(); })
      .Doc("true: real time, ignoring the time scale")
      .Method("SetId",
              [](Tween& t, std::string id) { return t.SetId(std::move(id)).shared_from_this(); })
      .Doc("an id that Tween.KillById, PauseById and PlayById reach")
      .Method("OnComplete",
              [](Tween& t, std::function<void()> f) {
                return t.OnComplete(std::move(f)).shared_from_this();
              })
      .Doc("a function called once when it completes")
      .Method("Kill", lua::WithDefaults(&engine::tween::Tween::Kill, false))
      .Doc("ends it (with true, it first jumps to the end and completes)")
      .Method("Pause", &engine::tween::Tween::Pause)
      .Doc("stops it where it is")
      .Method("Play", &engine::tween::Tween::Play)
      .Doc("resumes it")
      .Property("isComplete", &engine::tween::Tween::isComplete)
      .Doc("whether it has completed")
      .Static("KillById", lua::WithDefaults(
                              [](const std::string& id, bool complete) {
                                return engine::tween::TweenManager::Instance().KillById(id,
                                                                                        complete);
                              },
                              false))
      .Doc("KillById(id[, complete]): ends every tween with that id (SetId); returns how many")
      .Static("PauseById",
              [](const std::string& id) {
                return engine::tween::TweenManager::Instance().PauseById(id);
              })
      .Doc("stops every tween with that id where it is; returns how many")
      .Static("PlayById",
              [](const std::string& id) {
                return engine::tween::TweenManager::Instance().PlayById(id);
              })
      .Doc("resumes every tween with that id; returns how many")
      .Static("KillAll", lua::WithDefaults(
                             [](bool complete) {
                               return engine::tween::TweenManager::Instance().KillAll(complete);
                             },
                             false))
      .Doc("KillAll([complete]): ends every tween; returns how many");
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

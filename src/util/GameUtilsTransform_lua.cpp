// GameUtils' transform and tween helpers, LuaExtensions and the tween handle scripts get.
#include "engine/tween/TweenManager.h"
#include "lua/Bind.h"
#include "util/GameUtilsTransform.h"

namespace quill {

namespace {
// Scripts pass a scene object or any of its components where an operation takes "an
// object or transform"; each such operation is bound in both forms.
template <class R, class... A>
auto ForObject(R (*f)(engine::Object*, A...)) {
  return [f](engine::GameObject* o, A... a) -> R { return f(o, a...); };
}
template <class R, class... A>
auto ForComponent(R (*f)(engine::Object*, A...)) {
  return [f](engine::Component* c, A... a) -> R { return f(c, a...); };
}
}  // namespace

QUILL_LUA_BINDINGS(GameUtilsTransform) {
  namespace GU = GameUtils;
  namespace LE = LuaExtensions;
  using engine::Tween;
  m.Class<Tween>("Tween")
      .Method("SetEase",
              [](Tween& t, const std::string& name) {
                auto ease = engine::EaseByName(name);
                if (!ease)
                  throw std::invalid_argument("SetEase: no easing \"" + name +
                                              "\"; Linear, OutQuad, OutBack, InBack, InOutCubic "
                                              "and the other standard names are accepted");
                t.SetEase(*ease);
                return t.shared_from_this();
              })
      .Method("SetDelay", [](Tween& t, float s) { return t.SetDelay(s).shared_from_this(); })
      .Method("SetLoops", [](Tween& t, int n) { return t.SetLoops(n).shared_from_this(); })
      .Method("SetUpdate", [](Tween& t, bool u) { return t.SetUpdate(u).shared_from_this(); })
      .Method("SetId",
              [](Tween& t, std::string id) { return t.SetId(std::move(id)).shared_from_this(); })
      .Method("OnComplete",
              [](Tween& t, std::function<void()> f) {
                return t.OnComplete(std::move(f)).shared_from_this();
              })
      .Method("Kill", lua::WithDefaults(&Tween::Kill, false))
      .Method("Pause", &Tween::Pause)
      .Method("Play", &Tween::Play)
      .Property("isComplete", &Tween::isComplete);
  m.StaticClass("GameUtils")
      .Function("GetPosition", ForObject(&GU::GetPosition), ForComponent(&GU::GetPosition))
      .Function("SetPosition", ForObject(&GU::SetPosition), ForComponent(&GU::SetPosition))
      .Function("GetLocalPosition", ForObject(&GU::GetLocalPosition),
                ForComponent(&GU::GetLocalPosition))
      .Function("SetLocalPosition", ForObject(&GU::SetLocalPosition),
                ForComponent(&GU::SetLocalPosition))
      .Function("GetLocalScale", ForObject(&GU::GetLocalScale), ForComponent(&GU::GetLocalScale))
      .Function("SetLocalScale", ForObject(&GU::SetLocalScale), ForComponent(&GU::SetLocalScale))
      .Function("GetEulerAngle", ForObject(&GU::GetEulerAngle), ForComponent(&GU::GetEulerAngle))
      .Function("SetEulerAngle", ForObject(&GU::SetEulerAngle), ForComponent(&GU::SetEulerAngle))
      .Function("SetRectPosition", ForObject(&GU::SetRectPosition),
                ForComponent(&GU::SetRectPosition))
      .Function("SetAnchoredPosition", ForObject(&GU::SetAnchoredPosition),
                ForComponent(&GU::SetAnchoredPosition))
      .Function("SetAnchoredPosition3D", ForObject(&GU::SetAnchoredPosition3D),
                ForComponent(&GU::SetAnchoredPosition3D))
      .Function("LookAt", ForObject(&GU::LookAtFlat), ForComponent(&GU::LookAtFlat),
                ForObject(&GU::LookAt), ForComponent(&GU::LookAt))
      .Function("GetComponent", &GU::GetComponent)
      .Function(
          "CopyUITemplate",
          [](engine::GameObject* c, engine::GameObject* p) { return GU::CopyUITemplate(c, p); },
          [](engine::GameObject* c, engine::Component* p) { return GU::CopyUITemplate(c, p); })
      .Function("DoNumber", &GU::DoNumber)
      .Function("DoTxtColor", &GU::DoTxtColor)
      .Function("DelayedCall", &GU::DelayedCall)
      .Function("DelayShow", &GU::DelayShow)
      .Function("IsInputTouchOverUI", &GU::IsInputTouchOverUI)
      .Function("KillTweens", [](engine::Component* target, bool complete) {
        return target ? engine::TweenManager::Instance().Kill(target->Id(), complete) : 0;
      });
  m.StaticClass("LuaExtensions")
      .Function("SetPos", ForObject(&LE::SetPos), ForComponent(&LE::SetPos))
      .Function("SetSize", ForObject(&LE::SetSize), ForComponent(&LE::SetSize))
      .Function("SetAnchPos", ForObject(&LE::SetAnchPos), ForComponent(&LE::SetAnchPos))
      .Function("SetAnchorMin", ForObject(&LE::SetAnchorMin), ForComponent(&LE::SetAnchorMin))
      .Function("SetAnchorMax", ForObject(&LE::SetAnchorMax), ForComponent(&LE::SetAnchorMax))
      .Function("SetOffsetMin", ForObject(&LE::SetOffsetMin), ForComponent(&LE::SetOffsetMin))
      .Function("SetOffsetMax", ForObject(&LE::SetOffsetMax), ForComponent(&LE::SetOffsetMax))
      .Function("SetAnchPivot", ForObject(&LE::SetAnchPivot), ForComponent(&LE::SetAnchPivot))
      .Function("SetScale", ForObject(&LE::SetScale), ForComponent(&LE::SetScale))
      .Function("AddPos", ForObject(&LE::AddPos), ForComponent(&LE::AddPos))
      .Function("SetRotation", ForObject(&LE::SetRotation), ForComponent(&LE::SetRotation))
      .Function("AddRotation", ForObject(&LE::AddRotation), ForComponent(&LE::AddRotation))
      .Function("OnSetActive", ForObject(&LE::OnSetActive), ForComponent(&LE::OnSetActive))
      .Function("IsNull", ForObject(&LE::IsNull), ForComponent(&LE::IsNull))
      .Function("IsActive", ForObject(&LE::IsActive), ForComponent(&LE::IsActive));
}

}  // namespace quill

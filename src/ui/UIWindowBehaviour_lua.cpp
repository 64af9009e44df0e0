// The window base as scripts reach it: its fields and the click registry.
#include "engine/ui/RectTransform.h"
#include "lua/Bind.h"
#include "ui/UButton.h"
#include "ui/UIWindowBehaviour.h"

namespace quill {

QUILL_LUA_BINDINGS(UIWindowBehaviour) {
  using W = UIWindowBehaviour;
  m.Class<W, engine::Behaviour>("UIWindowBehaviour")
      .Property("UIType", &W::UIType)
      .Property("LuaName", &W::LuaName)
      .Property("UITable", &W::UITable)
      .Property("GUID", &W::GUID)
      .Property("UIPath", &W::UIPath)
      .Property("CallOnClose", &W::CallOnClose)
      .Property("CacheSpriteCount", [](W& w) { return w.CacheSprites.size(); })
      .Method("GetCacheSpriteNameByIndex",
              [](W& w, std::int32_t index) -> std::optional<std::string> {
                auto sprite = w.GetCacheSpriteByIndex(index);
                return sprite ? std::optional<std::string>(sprite->name) : std::nullopt;
              })
      .Method("HasCacheSprite",
              [](W& w, const std::string& name) { return w.GetCacheSpriteByName(name) != nullptr; })
      .Method("AddClickCall_L", lua::WithDefaults(&W::AddClickCall_L, lua::Table()))
      .Method("RemoveClickCall_L", &W::RemoveClickCall_L)
      .Method("RemoveClickCallAll_L", &W::RemoveClickCallAll_L)
      .Method("ClearClickCall_L", &W::ClearClickCall_L)
      .Method("RemoveAllListeners", &W::RemoveAllListeners)
      .Method("AddUButtonClick_L",
              lua::WithDefaults(&W::AddUButtonClick_L, std::function<void()>()))
      .Method("RemoveUButtonClik_L", &W::RemoveUButtonClik_L)
      .Method("DoClose", &W::DoClose)
      .Method("ClickCallCount", &W::ClickCallCount);
  m.Class<engine::Button, engine::Behaviour>("Button").Property(
      "interactable", &engine::Button::interactable, &engine::Button::SetInteractable);
  m.Class<UButton, engine::Button>("UButton")
      .Property("ClickCD", &UButton::ClickCD)
      .Method("SetCallback", lua::WithDefaults(&UButton::SetCallback, std::function<void()>()))
      .Method("RemoveCallback", &UButton::RemoveCallback);
  m.Class<engine::Vector2>("Vector2")
      .Constructor<>()
      .Constructor<float, float>()
      .Property("x", &engine::Vector2::x)
      .Property("y", &engine::Vector2::y);
  m.Class<engine::RectTransform, engine::Component>("RectTransform")
      .Property("anchoredPosition", &engine::RectTransform::anchoredPosition,
                &engine::RectTransform::SetAnchoredPosition)
      .Property("sizeDelta", &engine::RectTransform::sizeDelta,
                &engine::RectTransform::SetSizeDelta)
      .Property("anchorMin", &engine::RectTransform::anchorMin,
                &engine::RectTransform::SetAnchorMin)
      .Property("anchorMax", &engine::RectTransform::anchorMax,
                &engine::RectTransform::SetAnchorMax)
      .Property("pivot", &engine::RectTransform::pivot, &engine::RectTransform::SetPivot)
      .Property("offsetMin", &engine::RectTransform::offsetMin,
                &engine::RectTransform::SetOffsetMin)
      .Property("offsetMax", &engine::RectTransform::offsetMax,
                &engine::RectTransform::SetOffsetMax);
}

}  // namespace quill

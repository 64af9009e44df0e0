// The window base as scripts reach it: its fields and the click registry.
#include "lua/Bind.h"
#include "ui/UButton.h"
#include "ui/UIWindowBehaviour.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(UIWindowBehaviour) {
  using W = UIWindowBehaviour;
  m.Class<W, engine::Behaviour>("UIWindowBehaviour")
      .Doc(
          "the component at the root of every window: binds it to its script table and keeps its "
          "click handlers")
      .Property("UIType", &W::UIType)
      .Doc("the layer the window opens in (a UIType value)")
      .Property("LuaName", &W::LuaName)
      .Doc("the window's script module (\"UI/\" is added to a name without \"/\")")
      .Property("UITable", &W::UITable)
      .Doc("the window's script table, or nil")
      .Property("GUID", &W::GUID)
      .Doc("the window's GUID (0 until the manager registers it)")
      .Property("UIPath", &W::UIPath)
      .Doc("the template path the window was made from")
      .Property("CallOnClose", &W::CallOnClose)
      .Doc("a function slot for scripts; the host never calls it")
      .Property("CacheSpriteCount", [](W& w) { return w.CacheSprites.size(); })
      .Doc("how many sprites the template cached")
      .Method("GetCacheSpriteNameByIndex",
              [](W& w, std::int32_t index) -> std::optional<std::string> {
                auto sprite = w.GetCacheSpriteByIndex(index);
                return sprite ? std::optional<std::string>(sprite->name) : std::nullopt;
              })
      .Doc("the name of the cached sprite at that index (from 0), or nil past the end")
      .Method("HasCacheSprite",
              [](W& w, const std::string& name) { return w.GetCacheSpriteByName(name) != nullptr; })
      .Doc("whether the template cached a sprite of that name")
      .Method("AddClickCall_L", lua::WithDefaults(&W::AddClickCall_L, lua::Table()))
      .Doc("calls func(self, button) (or func(button) without self) on each click of the button")
      .Method("RemoveClickCall_L", &W::RemoveClickCall_L)
      .Doc("stops calling func for the button's clicks")
      .Method("RemoveClickCallAll_L", &W::RemoveClickCallAll_L)
      .Doc("stops calling every handler of the button")
      .Method("ClearClickCall_L", &W::ClearClickCall_L)
      .Doc("stops calling every handler of every button")
      .Method("RemoveAllListeners", &W::RemoveAllListeners)
      .Doc("removes every listener of the button's click event, the registry's included")
      .Method("AddUButtonClick_L",
              lua::WithDefaults(&W::AddUButtonClick_L, std::function<void()>()))
      .Doc("gives a UButton press, release and long-press callbacks")
      .Method("RemoveUButtonClik_L", &W::RemoveUButtonClik_L)
      .Doc("clears a UButton's press, release and long-press callbacks")
      .Method("DoClose", &W::DoClose)
      .Doc("closes this window through the window manager")
      .Method("ClickCallCount", &W::ClickCallCount)
      .Doc("how many handlers are registered for the button");
}

}  // namespace quill::ui

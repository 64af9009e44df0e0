// The window base as scripts reach it: its fields and the click registry.
#include "engine/ui/RectTransform.h"
#include "lua/Bind.h"
#include "ui/UButton.h"
#include "ui/UIWindowBehaviour.h"

namespace quill::ui {

// Each Doc call describes the entry chained just before it, so a new property or method goes in
// together with its own Doc, never between another entry and its text. Base types named in Class
// are what let a script use inherited members on the derived one.
QUILL_LUA_BINDINGS(UIWindowBehaviour) {
  using W = UIWindowBehaviour;
  // UIType, GUID and UIPath are plain fields with no hook behind them. The manager reads UIType
  // once to pick the parent layer and again when closing by layer, so writing it on an open window
  // changes which closes reach it without moving it. The registry keeps the GUID issued at opening
  // as its key, whatever is written here later, and a changed UIPath makes the onlyOne lookup miss
  // the window. A member pointer carries no C++ default arguments, so WithDefaults restates those
  // of the header and the two must be changed together.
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
                // Only the name leaves this lambda; the shared pointer to the sprite is dropped on
                // return. With three cached sprites, indices 0 to 2 reach a slot and 3 gives nil;
                // a null slot gives nil too.
                auto sprite = w.GetCacheSpriteByIndex(index);
                // The explicit optional gives both branches of the conditional a common type. A
                // sprite whose name is empty yields an empty string, not nil.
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
  // Writes go through SetInteractable, not straight into a field. Click handlers are not offered
  // here: scripts add them through the window's AddClickCall_L, which takes the button's game
  // object.
  m.Class<engine::ui::Button, engine::Behaviour>("Button")
      .Doc("a clickable UI button")
      .Property("interactable", &engine::ui::Button::interactable,
                &engine::ui::Button::SetInteractable)
      .Doc("whether the button takes clicks");
  // WithDefaults fills just the last argument, with an empty function: press and release must be
  // passed, while long press may be left out.
  m.Class<UButton, engine::ui::Button>("UButton")
      .Doc(
          "a button that drops clicks faster than ClickCD seconds and reports press, release and "
          "long press")
      .Property("ClickCD", &UButton::ClickCD)
      .Doc("the minimum real seconds between two accepted clicks (0.5)")
      .Method("SetCallback", lua::WithDefaults(&UButton::SetCallback, std::function<void()>()))
      .Doc(
          "sets the press, release and long-press callbacks (long press repeats each frame after "
          "1.5 s)")
      .Method("RemoveCallback", &UButton::RemoveCallback)
      .Doc("clears the three callbacks");
  // Scripts build and read the values of the rectangle properties below with this type. No
  // arithmetic is bound, so sums are done on x and y.
  m.Class<engine::Vector2>("Vector2")
      .Doc("a 2D value (UI positions and sizes)")
      .Constructor<>()
      .Constructor<float, float>()
      .Doc("(0, 0), or the given x and y")
      .Property("x", &engine::Vector2::x)
      .Doc("the x part")
      .Property("y", &engine::Vector2::y)
      .Doc("the y part");
  // The offsets and sizeDelta describe one rectangle in two ways, so setting one changes what the
  // other reads. In a parent 800 wide with anchors at 0 and 1, offsetMin.x 10 and offsetMax.x -20
  // put the edges at 10 and 780: the width is 770 and sizeDelta.x is -30.
  m.Class<engine::ui::RectTransform, engine::Component>("RectTransform")
      .Doc("the rectangle of a UI object in its parent's rectangle")
      .Property("anchoredPosition", &engine::ui::RectTransform::anchoredPosition,
                &engine::ui::RectTransform::SetAnchoredPosition)
      .Doc("the pivot's offset from the anchors' reference point")
      .Property("sizeDelta", &engine::ui::RectTransform::sizeDelta,
                &engine::ui::RectTransform::SetSizeDelta)
      .Doc("the size beyond the anchors' rectangle")
      .Property("anchorMin", &engine::ui::RectTransform::anchorMin,
                &engine::ui::RectTransform::SetAnchorMin)
      .Doc("the lower-left anchor, as fractions of the parent's size")
      .Property("anchorMax", &engine::ui::RectTransform::anchorMax,
                &engine::ui::RectTransform::SetAnchorMax)
      .Doc("the upper-right anchor, as fractions of the parent's size")
      .Property("pivot", &engine::ui::RectTransform::pivot, &engine::ui::RectTransform::SetPivot)
      .Doc("the point of the rectangle its position refers to, as fractions of its size")
      .Property("offsetMin", &engine::ui::RectTransform::offsetMin,
                &engine::ui::RectTransform::SetOffsetMin)
      .Doc("the lower-left corner's offset from its anchor")
      .Property("offsetMax", &engine::ui::RectTransform::offsetMax,
                &engine::ui::RectTransform::SetOffsetMax)
      .Doc("the upper-right corner's offset from its anchor");
}

}  // namespace quill::ui

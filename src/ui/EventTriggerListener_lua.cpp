// Widgets scripts use directly: event callbacks, the keyboard-edited label, the pieces
// scripts may add, and the pointer event record the callbacks receive.
#include "engine/ui/Text.h"
#include "lua/Bind.h"
#include "ui/EmptyRaycast.h"
#include "ui/EventTriggerListener.h"
#include "ui/NetTouchScreenKeyboard.h"

namespace quill {

namespace {
using L = EventTriggerListener;

template <class E>
auto Slot(const char* name, std::function<void(E*)> L::*) {
  return [name](L& l) {
    auto it = l.scriptCallbacks.find(name);
    return it == l.scriptCallbacks.end() ? lua::Function() : it->second;
  };
}

// The callback calls the script function with the event record; it does nothing once the
// script state is gone.
template <class E>
auto SetSlot(const char* name, std::function<void(E*)> L::*member) {
  return [name, member](L& l, lua::Function f) {
    l.scriptCallbacks[name] = f;
    if (!f.Valid()) {
      l.*member = nullptr;
      return;
    }
    l.*member = [f](E* event) {
      if (f.Valid()) f.Call(event);
    };
  };
}
}  // namespace

QUILL_LUA_BINDINGS(EventTriggerListener) {
  using engine::PointerEventData;
  m.Class<engine::BaseEventData>("BaseEventData")
      .Property("selectedObject", [](engine::BaseEventData& e) { return e.selectedObject.Get(); });
  m.Class<PointerEventData, engine::BaseEventData>("PointerEventData")
      .Property("position",
                [](PointerEventData& e) { return engine::Vector3(e.position.x, e.position.y, 0); })
      .Property("pressPosition",
                [](PointerEventData& e) {
                  return engine::Vector3(e.pressPosition.x, e.pressPosition.y, 0);
                })
      .Property("delta",
                [](PointerEventData& e) { return engine::Vector3(e.delta.x, e.delta.y, 0); })
      .Property("pointerId", [](PointerEventData& e) { return e.pointerId; })
      .Property("dragging", [](PointerEventData& e) { return e.dragging; })
      .Property("pointerPress", [](PointerEventData& e) { return e.pointerPress.Get(); })
      .Property("pointerEnter", [](PointerEventData& e) { return e.pointerEnter.Get(); });
  m.Class<L, engine::Behaviour>("EventTriggerListener")
      .Static("Get", &L::Get)
      .Property("onClick", Slot<engine::PointerEventData>("onClick", &L::onClick),
                SetSlot<engine::PointerEventData>("onClick", &L::onClick))
      .Property("onDown", Slot<engine::PointerEventData>("onDown", &L::onDown),
                SetSlot<engine::PointerEventData>("onDown", &L::onDown))
      .Property("onEnter", Slot<engine::PointerEventData>("onEnter", &L::onEnter),
                SetSlot<engine::PointerEventData>("onEnter", &L::onEnter))
      .Property("onExit", Slot<engine::PointerEventData>("onExit", &L::onExit),
                SetSlot<engine::PointerEventData>("onExit", &L::onExit))
      .Property("onUp", Slot<engine::PointerEventData>("onUp", &L::onUp),
                SetSlot<engine::PointerEventData>("onUp", &L::onUp))
      .Property("onDrag", Slot<engine::PointerEventData>("onDrag", &L::onDrag),
                SetSlot<engine::PointerEventData>("onDrag", &L::onDrag))
      .Property("onBeginDrag", Slot<engine::PointerEventData>("onBeginDrag", &L::onBeginDrag),
                SetSlot<engine::PointerEventData>("onBeginDrag", &L::onBeginDrag))
      .Property("onEndDrag", Slot<engine::PointerEventData>("onEndDrag", &L::onEndDrag),
                SetSlot<engine::PointerEventData>("onEndDrag", &L::onEndDrag))
      .Property("onSelect", Slot<engine::BaseEventData>("onSelect", &L::onSelect),
                SetSlot<engine::BaseEventData>("onSelect", &L::onSelect))
      .Property("onUpdateSelect", Slot<engine::BaseEventData>("onUpdateSelect", &L::onUpdateSelect),
                SetSlot<engine::BaseEventData>("onUpdateSelect", &L::onUpdateSelect));
  m.Class<NetTouchScreenKeyboard, engine::Behaviour>("NetTouchScreenKeyboard")
      .Method("OnKeyboard", &NetTouchScreenKeyboard::OnKeyboard)
      .Property("size", &NetTouchScreenKeyboard::size);
  m.Class<engine::Graphic, engine::Behaviour>("Graphic").Property(
      "raycastTarget", &engine::Graphic::raycastTarget, &engine::Graphic::SetRaycastTarget);
  m.Class<EmptyRaycast, engine::Graphic>("EmptyRaycast");
  m.Class<engine::Text, engine::Graphic>("Text")
      .Property(
          "text", [](engine::Text& t) { return t.text(); },
          [](engine::Text& t, std::string s) { t.SetText(std::move(s)); })
      .Property("preferredWidth", [](engine::Text& t) { return t.preferredWidth(); })
      .Property("fontSize", &engine::Text::fontSize, &engine::Text::SetFontSize);
}

}  // namespace quill

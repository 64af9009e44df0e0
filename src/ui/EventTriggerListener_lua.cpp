// EventTriggerListener as scripts reach it: pointer and selection events of a UI object as
// script callbacks, each given a copy of the event's record (PointerEventData).
#include <memory>

#include "lua/Bind.h"
#include "ui/EventTriggerListener.h"

namespace quill::ui {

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
    // The record lives only while the event is routed: scripts get their own copy.
    l.*member = [f](E* event) {
      if (f.Valid() && event) f.Call(std::make_shared<E>(*event));
    };
  };
}
}  // namespace

QUILL_LUA_BINDINGS(EventTriggerListener) {
  m.Class<L, engine::Behaviour>("EventTriggerListener")
      .Doc("pointer and selection events of a UI object as script callbacks")
      .Static("Get", &L::Get)
      .Doc("the object's listener, added when it has none")
      .Property("onClick", Slot<engine::ui::PointerEventData>("onClick", &L::onClick),
                SetSlot<engine::ui::PointerEventData>("onClick", &L::onClick))
      .Doc("called with the event record on a click")
      .Property("onDown", Slot<engine::ui::PointerEventData>("onDown", &L::onDown),
                SetSlot<engine::ui::PointerEventData>("onDown", &L::onDown))
      .Doc("called with the event record on a press")
      .Property("onEnter", Slot<engine::ui::PointerEventData>("onEnter", &L::onEnter),
                SetSlot<engine::ui::PointerEventData>("onEnter", &L::onEnter))
      .Doc("called with the event record when the pointer enters")
      .Property("onExit", Slot<engine::ui::PointerEventData>("onExit", &L::onExit),
                SetSlot<engine::ui::PointerEventData>("onExit", &L::onExit))
      .Doc("called with the event record when the pointer leaves")
      .Property("onUp", Slot<engine::ui::PointerEventData>("onUp", &L::onUp),
                SetSlot<engine::ui::PointerEventData>("onUp", &L::onUp))
      .Doc("called with the event record on a release")
      .Property("onDrag", Slot<engine::ui::PointerEventData>("onDrag", &L::onDrag),
                SetSlot<engine::ui::PointerEventData>("onDrag", &L::onDrag))
      .Doc("called with the event record on each drag step")
      .Property("onBeginDrag", Slot<engine::ui::PointerEventData>("onBeginDrag", &L::onBeginDrag),
                SetSlot<engine::ui::PointerEventData>("onBeginDrag", &L::onBeginDrag))
      .Doc("called with the event record when a drag begins")
      .Property("onEndDrag", Slot<engine::ui::PointerEventData>("onEndDrag", &L::onEndDrag),
                SetSlot<engine::ui::PointerEventData>("onEndDrag", &L::onEndDrag))
      .Doc("called with the event record when a drag ends")
      .Property("onSelect", Slot<engine::ui::BaseEventData>("onSelect", &L::onSelect),
                SetSlot<engine::ui::BaseEventData>("onSelect", &L::onSelect))
      .Doc("called with the event record when the object is selected")
      .Property("onUpdateSelect",
                Slot<engine::ui::BaseEventData>("onUpdateSelect", &L::onUpdateSelect),
                SetSlot<engine::ui::BaseEventData>("onUpdateSelect", &L::onUpdateSelect))
      .Doc("called with the event record each frame while selected");
}

}  // namespace quill::ui

// Widgets scripts use directly: event callbacks, the keyboard-edited label, the pieces
// scripts may add, and the pointer event record the callbacks receive.
#include <memory>
#include "engine/ui/Text.h"

#include "lua/Bind.h"
#include "ui/EmptyRaycast.h"
#include "ui/EventTriggerListener.h"
#include "ui/NetTouchScreenKeyboard.h"

namespace quill::ui {

namespace {
using L = EventTriggerListener;

// Makes the getter of a callback property. It reads scriptCallbacks because the std::function
// member holds a wrapper lambda, not the script function a script would expect back. The unnamed
// member pointer is not read: it only makes the compiler check that the slot takes an E.
template <class E>
auto Slot(const char* name, std::function<void(E*)> L::*) {
  // The lambda keeps the pointer, not a copy of the text, so name has to outlive the binding; the
  // string literals passed below do.
  return [name](L& l) {
    auto it = l.scriptCallbacks.find(name);
    // A slot that was never set reads as an empty function. Using find instead of operator[] keeps
    // a mere read from adding an entry.
    return it == l.scriptCallbacks.end() ? lua::Function() : it->second;
  };
}

// The callback calls the script function with the event record; it does nothing once the
// script state is gone.
template <class E>
auto SetSlot(const char* name, std::function<void(E*)> L::*member) {
  // Makes the setter, which writes two places that must agree: the map entry for reading back and
  // the member that events fire. Pairing "onClick" with &L::onDown would still read back
  // correctly, yet run on a press.
  return [name, member](L& l, lua::Function f) {
    // An invalid function is stored as well, so a cleared slot reads back as cleared and not as
    // its former function.
    l.scriptCallbacks[name] = f;
    // Clearing empties the member itself, and Fire then skips the event without building a record
    // copy.
    if (!f.Valid()) {
      l.*member = nullptr;
      return;
    }
    // The record lives only while the event is routed: scripts get their own copy.
    l.*member = [f](E* event) {
      // Validity is tested again here because the script state can go away between the assignment
      // and the event. The copy has type E, so the select slots hand over just the BaseEventData
      // part. Shared ownership lets a script keep the record after the event has ended.
      if (f.Valid() && event) f.Call(std::make_shared<E>(*event));
    };
  };
}
}  // namespace

// Base classes are registered ahead of the classes that name them: BaseEventData before
// PointerEventData, and Graphic before EmptyRaycast and Text.
QUILL_LUA_BINDINGS(EventTriggerListener) {
  using engine::ui::PointerEventData;
  // The handle is resolved on each read of the property, not when the event was copied.
  m.Class<engine::ui::BaseEventData>("BaseEventData")
      .Doc("a UI event's record")
      .Property("selectedObject",
                [](engine::ui::BaseEventData& e) { return e.selectedObject.Get(); })
      .Doc("the selected object");
  // Screen points are two-dimensional in the record and reach scripts as Vector3 with z 0, so
  // (100, 50) arrives as (100, 50, 0). The object properties resolve their handles when read, as
  // selectedObject does.
  m.Class<engine::ui::PointerEventData, engine::ui::BaseEventData>("PointerEventData")
      .Doc("a copy of a pointer event's record")
      .Property("position",
                [](PointerEventData& e) { return engine::Vector3(e.position.x, e.position.y, 0); })
      .Doc("the pointer's screen point (pixels from the lower left)")
      .Property("pressPosition",
                [](PointerEventData& e) {
                  return engine::Vector3(e.pressPosition.x, e.pressPosition.y, 0);
                })
      .Doc("where the pointer was pressed")
      .Property("delta",
                [](PointerEventData& e) { return engine::Vector3(e.delta.x, e.delta.y, 0); })
      .Doc("the pointer's movement since its last event")
      .Property("pointerId", [](PointerEventData& e) { return e.pointerId; })
      .Doc("which pointer (0 for the first touch or the mouse)")
      .Property("dragging", [](PointerEventData& e) { return e.dragging; })
      .Doc("whether the pointer is dragging")
      .Property("pointerPress", [](PointerEventData& e) { return e.pointerPress.Get(); })
      .Doc("the object that received the press, or nil")
      .Property("pointerEnter", [](PointerEventData& e) { return e.pointerEnter.Get(); })
      .Doc("the object under the pointer, or nil");
  // Each event property repeats its name in the getter and the setter because that string is the
  // key in scriptCallbacks; if the two differed, a script would read back an empty function after
  // setting one. The record type follows the member: BaseEventData for onSelect and
  // onUpdateSelect, PointerEventData for the others.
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
  // OnKeyboard only starts the edit; the label and the callback get the text from a later Update.
  // That Update also lowers size to the number of characters kept, so an edit opened with length
  // 10 and ended with "hello" leaves size at 5.
  m.Class<NetTouchScreenKeyboard, engine::Behaviour>("NetTouchScreenKeyboard")
      .Doc("edits a label through the on-screen keyboard")
      .Method("OnKeyboard", &NetTouchScreenKeyboard::OnKeyboard)
      .Doc(
          "opens the keyboard with content; when editing ends the label gets the first length "
          "characters and successful hears them")
      .Property("size", &NetTouchScreenKeyboard::size)
      .Doc("the maximum text length in characters (20)");
  m.Class<engine::ui::Graphic, engine::Behaviour>("Graphic")
      .Doc("something drawn on a canvas")
      .Property("raycastTarget", &engine::ui::Graphic::raycastTarget,
                &engine::ui::Graphic::SetRaycastTarget)
      .Doc("whether pointer hits stop at it");
  // It adds no members of its own; raycastTarget comes from Graphic.
  m.Class<EmptyRaycast, engine::ui::Graphic>("EmptyRaycast")
      .Doc("an invisible graphic that still catches pointer hits");
  // The text setter receives its own string and moves it on to SetText. preferredWidth has no
  // setter, being measured from the text.
  m.Class<engine::ui::Text, engine::ui::Graphic>("Text")
      .Doc("a text label")
      .Property(
          "text", [](engine::ui::Text& t) { return t.text(); },
          [](engine::ui::Text& t, std::string s) { t.SetText(std::move(s)); })
      .Doc("the label's text (rich-text tags <b>, <i>, <color=...>, <size=N> allowed)")
      .Property("preferredWidth", [](engine::ui::Text& t) { return t.preferredWidth(); })
      .Doc("the width of its longest line, measured with the font")
      .Property("fontSize", &engine::ui::Text::fontSize, &engine::ui::Text::SetFontSize)
      .Doc("the font size in pixels");
}

}  // namespace quill::ui

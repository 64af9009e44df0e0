// NetTouchScreenKeyboard as scripts reach it: a label edited through the on-screen keyboard.
#include "lua/Bind.h"
#include "ui/NetTouchScreenKeyboard.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(EventTriggerListener) {
  m.Class<NetTouchScreenKeyboard, engine::Behaviour>("NetTouchScreenKeyboard")
      .Doc("edits a label through the on-screen keyboard")
      .Method("OnKeyboard", &NetTouchScreenKeyboard::OnKeyboard)
      .Doc(
          "opens the keyboard with content; when editing ends the label gets the first length "
          "characters and successful hears them")
      .Property("size", &NetTouchScreenKeyboard::size)
      .Doc("the maximum text length in characters (20)");
}

}  // namespace quill::ui

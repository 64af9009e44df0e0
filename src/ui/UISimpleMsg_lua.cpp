// The notice as scripts reach it.
#include "lua/Bind.h"
#include "ui/UISimpleMsg.h"

namespace quill::ui {

QUILL_LUA_BINDINGS(UISimpleMsg) {
  m.Class<UISimpleMsg, UIWindowBehaviour>("UISimpleMsg")
      .Doc("a short notice that drifts up for two seconds and closes itself")
      .Static("Show", &UISimpleMsg::Show)
      .Doc("opens a new notice with that text")
      .Method("Init", &UISimpleMsg::Init)
      .Doc("sets the notice's text")
      .Property("TextMsgShow", [](UISimpleMsg& s) { return s.TextMsgShow.Get(); })
      .Doc("the notice's label");
}

}  // namespace quill::ui

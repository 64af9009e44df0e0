// The notice and the banner as scripts reach them.
#include "lua/Bind.h"
#include "ui/UISimpleMsg.h"
#include "ui/UIWorldBannerMsg.h"

namespace quill::ui {

// Init changes the text of a notice that is already open, without restarting its movement. The
// label property is null when the template names no label.
QUILL_LUA_BINDINGS(UISimpleMsg) {
  m.Class<UISimpleMsg, UIWindowBehaviour>("UISimpleMsg")
      .Doc("a short notice that drifts up for two seconds and closes itself")
      .Static("Show", &UISimpleMsg::Show)
      .Doc("opens a new notice with that text")
      .Method("Init", &UISimpleMsg::Init)
      .Doc("sets the notice's text")
      .Property("TextMsgShow", [](UISimpleMsg& s) { return s.TextMsgShow.Get(); })
      .Doc("the notice's label");
  // The banner is driven through static functions, so a script needs no window instance to queue
  // or clear messages. The default of 0 lets scripts call SetBannerSpeed with the speed alone.
  m.Class<UIWorldBannerMsg, UIWindowBehaviour>("UIWorldBannerMsg")
      .Doc("the marquee banner that scrolls queued messages one after another")
      .Static("AddMsg", &UIWorldBannerMsg::AddMsg)
      .Doc("queues a message (the banner opens or shows itself)")
      .Static("SetBannerMsgLoop", &UIWorldBannerMsg::SetBannerMsgLoop)
      .Doc("passes per message from the next message on (1)")
      .Static("SetBannerSpeed", lua::WithDefaults(&UIWorldBannerMsg::SetBannerSpeed, 0.0f))
      .Doc("scroll speed in canvas units a second (80); the second argument has no effect")
      .Static("ClearMsg", &UIWorldBannerMsg::ClearMsg)
      .Doc("drops the queued messages; the one on screen finishes");
}

}  // namespace quill::ui

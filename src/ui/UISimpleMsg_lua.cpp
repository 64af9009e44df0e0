// The notice and the banner as scripts reach them.
#include "lua/Bind.h"
#include "ui/UISimpleMsg.h"
#include "ui/UIWorldBannerMsg.h"

namespace quill {

QUILL_LUA_BINDINGS(UISimpleMsg) {
  m.Class<UISimpleMsg, UIWindowBehaviour>("UISimpleMsg")
      .Static("Show", &UISimpleMsg::Show)
      .Method("Init", &UISimpleMsg::Init)
      .Property("TextMsgShow", [](UISimpleMsg& s) { return s.TextMsgShow.Get(); });
  m.Class<UIWorldBannerMsg, UIWindowBehaviour>("UIWorldBannerMsg")
      .Static("AddMsg", &UIWorldBannerMsg::AddMsg)
      .Static("SetBannerMsgLoop", &UIWorldBannerMsg::SetBannerMsgLoop)
      .Static("SetBannerSpeed", lua::WithDefaults(&UIWorldBannerMsg::SetBannerSpeed, 0.0f))
      .Static("ClearMsg", &UIWorldBannerMsg::ClearMsg);
}

}  // namespace quill

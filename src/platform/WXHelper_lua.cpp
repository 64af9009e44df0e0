// WXHelper as scripts reach it. The result messages of share and pay are accepted and
// ignored, so scripts get them as no-ops too.
#include "lua/Bind.h"
#include "platform/WXHelper.h"

namespace quill {

QUILL_LUA_BINDINGS(WXHelper) {
  auto ignored = [](WXHelper&, const std::string&) {};
  m.Class<WXHelper, engine::Behaviour>("WXHelper")
      .StaticProperty("Instance", [] { return WXHelper::Instance(); })
      .Property("m_AppID", [](WXHelper& w) { return w.m_AppID; })
      .Method("WXLogin", &WXHelper::WXLogin)
      .Method("SendWebUrlToWX", &WXHelper::SendWebUrlToWX)
      .Method("WXPay", &WXHelper::WXPay)
      .Method("AilPay", &WXHelper::AilPay)
      .Method("ReqHttps", [](WXHelper&, const std::string& url) { return WXHelper::ReqHttps(url); })
      .Method("SendMessageCallback", ignored)
      .Method("SendMessageSuccess", ignored)
      .Method("SendMessagefailed", ignored)
      .Method("SendMessageCancel", ignored)
      .Method("PaySuccess", ignored)
      .Method("Payfailed", ignored)
      .Method("PayCancel", ignored);
}

}  // namespace quill

// WebSocketComponent as scripts reach it: the web API calls, the key helpers, the refresh
// token and the channel. The keys of the exchange stay on the host side, except the
// server's public key, which scripts may read.
#include "lua/Bind.h"
#include "web/WebSocketComponent.h"

namespace quill::web {

QUILL_LUA_BINDINGS(WebSocketComponent) {
  using W = WebSocketComponent;
  m.Class<W, engine::Behaviour>("WebSocketComponent")
      .StaticProperty("Instance", [] { return W::Instance(); })
      .Property("url", &W::url)
      .Property("downloadUrl", &W::downloadUrl)
      .Property("relogin", &W::relogin, &W::set_relogin)
      .Property("ServerPbKey", [](W& w) { return w.ServerPbKey.value_or(""); })
      .Method("GetVersion", &W::GetVersion)
      .Method("GetNotice", &W::GetNotice)
      .Method("LoginWeb", &W::LoginWeb)
      .Method("WXLogin", &W::WXLogin)
      .Method("WXReLogin", &W::WXReLogin)
      .Method("HWLogin", &W::HWLogin)
      .Method("Pay", &W::Pay)
      .Method("GetFQAConfig", &W::GetFQAConfig)
      .Method("GetActivity", &W::GetActivity)
      .Method("SendFeedback", &W::SendFeedback)
      .Method("GetToken", &W::GetToken)
      .Method("GetServerKey", &W::GetServerKey)
      .Method("RsaEncrypt", &W::RsaEncrypt)
      .Method("SetReFreshToken", &W::SetReFreshToken)
      .Method("GetReFreshToken", &W::GetReFreshToken)
      .Method("InitWebSocket", &W::InitWebSocket)
      .Method("CloseSocket", &W::CloseSocket)
      .Method("SendMsg", &W::SendMsg);
}

}  // namespace quill::web

// WebSocketComponent as scripts reach it: the web API calls, the key helpers, the refresh
// token and the channel. The keys of the exchange stay on the host side, except the
// server's public key, which scripts may read.
#include "lua/Bind.h"
#include "web/WebSocketComponent.h"

namespace quill::web {

// Methods are bound straight to the C++ members, so script arguments follow the C++ order, and the
// place of the command id varies: first in GetVersion, GetActivity and SendFeedback, third in the
// WeChat and Huawei log-ins, last in LoginWeb and Pay. These calls return nothing; a successful
// answer comes later through the web dispatch. Each Doc describes the entry just before it, so a
// new entry belongs after a complete pair.
QUILL_LUA_BINDINGS(WebSocketComponent) {
  using W = WebSocketComponent;
  // ServerPbKey has a getter and no setter. It reads "" from the moment GetNotice is called until
  // an answer brings the key, and also when that key did not decrypt; it is stored before the
  // answer is dispatched, so the notice's handler can already read it. A change to url applies to
  // calls made afterwards, while requests already queued keep their old address; the closing "/"
  // is added only when settings are loaded, so a script has to supply it.
  m.Class<W, engine::Behaviour>("WebSocketComponent")
      .Doc("the client of the operator's web API and its encrypted channel")
      .StaticProperty("Instance", [] { return W::Instance(); })
      .Doc("the one WebSocketComponent (made on first use)")
      .Property("url", &W::url)
      .Doc("base of every web API URL, ending with \"/\"")
      .Property("downloadUrl", &W::downloadUrl)
      .Doc("kept for scripts; not used by the host")
      .Property("relogin", &W::relogin, &W::set_relogin)
      .Doc("when true the next channel error is reported as event 100000 instead of a reconnect")
      .Property("ServerPbKey", [](W& w) { return w.ServerPbKey.value_or(""); })
      .Doc("the server's RSA public key from the last notice, \"\" before one")
      .Method("GetVersion", &W::GetVersion)
      .Doc("(cmdId, channel) the version check; answers under cmdId")
      .Method("GetNotice", &W::GetNotice)
      .Doc("(cmdId) the notice, which also exchanges the RSA keys")
      .Method("LoginWeb", &W::LoginWeb)
      .Doc("(gid, account, password, cmdId) the account log-in")
      .Method("WXLogin", &W::WXLogin)
      .Doc("(code, gid, cmdId, channel) the WeChat log-in with an authorization code")
      .Method("WXReLogin", &W::WXReLogin)
      .Doc("(refresh_code, gid, cmdId, channel) the WeChat log-in with a refresh token")
      .Method("HWLogin", &W::HWLogin)
      .Doc("(huaweiData, gid, cmdID, channel) the Huawei log-in")
      .Method("Pay", &W::Pay)
      .Doc(
          "(rechargeID, playerID, chargeType, cmdID) fetched for types 1001 and 2001, else opened "
          "in the browser")
      .Method("GetFQAConfig", &W::GetFQAConfig)
      .Doc("(cmdId) the customer-service configuration")
      .Method("GetActivity", &W::GetActivity)
      .Doc("(cmdId, channel) the activity list")
      .Method("SendFeedback", &W::SendFeedback)
      .Doc("(cmdId, playerid, text, type) posts feedback; playerid and type are decimal integers")
      .Method("GetToken", &W::GetToken)
      .Doc("(token) -> string: the server's token decrypted with the client's private key")
      .Method("GetServerKey", &W::GetServerKey)
      .Doc("(skey) -> string: an AES-encrypted key text decrypted")
      .Method("RsaEncrypt", &W::RsaEncrypt)
      .Doc("(text, publickey) -> string: RSA PKCS#1 v1.5, Base64; \"\" on failure")
      .Method("SetReFreshToken", &W::SetReFreshToken)
      .Doc("(refresh_token) keeps the WeChat refresh token in private storage")
      .Method("GetReFreshToken", &W::GetReFreshToken)
      .Doc("() -> string: the kept refresh token, \"\" when none")
      .Method("InitWebSocket", &W::InitWebSocket)
      .Doc("(ip, port, state) opens the channel (state 1: wss), closing an earlier one")
      .Method("CloseSocket", &W::CloseSocket)
      .Doc("() closes the channel; no reconnect follows")
      .Method("SendMsg", &W::SendMsg)
      .Doc("(msgID, bytes, encrypt) sends one message when the channel is open");
}

}  // namespace quill::web

// WXHelper as scripts reach it. The result messages of share and pay are accepted and
// ignored, so scripts get them as no-ops too.
#include "lua/Bind.h"
#include "platform/WXHelper.h"

namespace quill::platform {

// Each Doc call follows the class, property or method it describes, so a new entry goes in as a
// pair with its text. What is not listed here stays out of this table: m_AppID gets a getter,
// while m_AppSecret, wxUserData and the OAuth steps have no entry.
QUILL_LUA_BINDINGS(WXHelper) {
  // One lambda that captures nothing serves all seven result messages below. It takes the object
  // and one text, so a script can call these like the real methods, with the same argument shape.
  auto ignored = [](WXHelper&, const std::string&) {};
  // ReqHttps is static in C++, so its lambda takes the object just to drop it, which lets scripts
  // call it on the instance like its neighbours. The calling script waits until the transfer ends.
  m.Class<WXHelper, engine::Behaviour>("WXHelper")
      .Doc("WeChat log-in, share and pay, and Alipay, through the activity")
      .StaticProperty("Instance", [] { return WXHelper::Instance(); })
      .Doc("the one WXHelper (made on first use)")
      .Property("m_AppID", [](WXHelper& w) { return w.m_AppID; })
      .Doc("the WeChat application id (setting wechat.appId)")
      .Method("WXLogin", &WXHelper::WXLogin)
      .Doc("(gid, cmdId, channel) signs in with WeChat; the web log-in answers under cmdId")
      .Method("SendWebUrlToWX", &WXHelper::SendWebUrlToWX)
      .Doc("(title, body, sceneType, url) shares a web link with the share image")
      .Method("WXPay", &WXHelper::WXPay)
      .Doc("(appId, partnerId, prepayId, nonceStr, timeStamp, sign) starts WeChat Pay")
      .Method("AilPay", &WXHelper::AilPay)
      .Doc("(info) starts an Alipay payment with the order text")
      .Method("ReqHttps", [](WXHelper&, const std::string& url) { return WXHelper::ReqHttps(url); })
      .Doc("(url) -> string: a blocking, verified GET; raises on failure")
      .Method("SendMessageCallback", ignored)
      .Doc("(text) accepted, no effect")
      .Method("SendMessageSuccess", ignored)
      .Doc("(text) accepted, no effect")
      .Method("SendMessagefailed", ignored)
      .Doc("(text) accepted, no effect")
      .Method("SendMessageCancel", ignored)
      .Doc("(text) accepted, no effect")
      .Method("PaySuccess", ignored)
      .Doc("(text) accepted, no effect")
      .Method("Payfailed", ignored)
      .Doc("(text) accepted, no effect")
      .Method("PayCancel", ignored)
      .Doc("(text) accepted, no effect");
}

}  // namespace quill::platform

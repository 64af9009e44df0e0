#include "platform/WXHelper.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/AtomicFileWriter.h"
#include "base/TextEncoding.h"
#include "engine/runtime/Log.h"
#include "host/AppPaths.h"
#include "host/Settings.h"
#include "platform/AndroidClass.h"
#include "transport/HttpGetBlocking.h"
#include "web/WebEscaping.h"
#include "web/WebSocketComponent.h"

namespace quill::platform {
namespace {

// 8 MiB, that is 8388608 bytes; a file of exactly this size is still accepted.
constexpr std::uintmax_t kMaxShareImageBytes = 8 << 20;

nlohmann::json ReadObject(const std::string& text, const char* step) {
  // With exceptions switched off, the parser returns a discarded value for malformed text. That is
  // not an object either, so bad JSON and a wrong type end in the same error.
  nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
  if (!answer.is_object())
    throw std::runtime_error(std::string(step) + ": the answer is not a JSON object");
  return answer;
}

// Values that are not strings come back as their JSON text, so a numeric 1 becomes "1". A missing
// key throws, with the answer's errcode in the message if there is one; `step` names the request
// that failed.
std::string TextOf(const nlohmann::json& answer, const char* key, const char* step) {
  const auto it = answer.find(key);
  if (it == answer.end())
    throw std::runtime_error(std::string(step) + ": the answer has no \"" + key + "\"" +
                             (answer.contains("errcode")
                                  ? " (errcode " + answer["errcode"].dump() + ")"
                                  : std::string()));
  return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string Q(const std::string& value) {
  return web::FormEscape(value);
}

}  // namespace

WXHelper::WXHelper()
    : m_AppID(host::Settings::Instance().GetString("wechat.appId", "wx0d7e3a95c28f64e1")),
      m_AppSecret(host::Settings::Instance().GetString("wechat.appSecret",
                                                       "5f3c1a9e7b2d4c6e8a0f1b3d5e7c9a2b")),
      openApiUrl_(
          host::Settings::Instance().GetString("wechat.openApiUrl", "https://api.weixin.qq.com/")) {
  if (!openApiUrl_.empty() && openApiUrl_.back() != '/') openApiUrl_ += '/';
  auto toWeb = [this](const std::string& code) { WXLoginSuccess(code); };
  RegisterMessageHandler("WXLoginSuccess", toWeb);
  RegisterMessageHandler("SetCode", toWeb);
  RegisterMessageHandler("GetAccessToken", [this](const std::string& c) { GetAccessToken(c); });
  for (const char* ignored :
       {"WXLoginFailed", "WXLoginCancel", "SendMessageCallback", "SendMessageSuccess",
        "SendMessagefailed", "SendMessageCancel", "PaySuccess", "Payfailed", "PayCancel"})
    RegisterMessageHandler(ignored, [](const std::string&) {});
  RegisterMessageHandler("GetWXUserInfo", [this](const std::string&) { GetWXUserInfo(); });
  RegisterMessageHandler("CheckToken", [this](const std::string&) { CheckToken(); });
  RegisterMessageHandler("RefreshToken", [this](const std::string&) { RefreshToken(); });
}

// The code arrives later in a message that carries nothing else, so the three values are kept for
// WXLoginSuccess(). A second login before then replaces them.
void WXHelper::WXLogin(const std::string& _gid, int cmdId, const std::string& _channel) {
  gid = _gid;
  cmdID = cmdId;
  channel = _channel;
  AndroidClass::ActivityJavaObject().Call("WXLogin");
}

void WXHelper::WXLoginSuccess(const std::string& code) {
  web::WebSocketComponent::Instance()->WXLogin(code, gid, cmdID, channel);
}

// The activity takes these by position, so the order of the list matters.
void WXHelper::WXPay(const std::string& appId, const std::string& partnerId,
                     const std::string& prepayId, const std::string& nonceStr,
                     const std::string& timeStamp, const std::string& sign) {
  AndroidClass::ActivityJavaObject().Call("WxPay",
                                          {appId, partnerId, prepayId, nonceStr, timeStamp, sign});
}

void WXHelper::AilPay(const std::string& info) {
  AndroidClass::ActivityJavaObject().Call("AilPay", {info});
}

// Everything after the first '?' is escaped as one value, separators such as '&' and '=' included.
// The part up to and including the '?' is unchanged, as is a link without one.
std::string WXHelper::EncodeShareLink(const std::string& url) {
  const auto mark = url.find('?');
  if (mark == std::string::npos) return url;
  return url.substr(0, mark + 1) + web::FormEscape(url.substr(mark + 1));
}

void WXHelper::CopyShareImage(const std::filesystem::path& target) const {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(host::AppPaths::StreamingAssetsPath()) / kShareImage;
  std::error_code ec;
  const auto size = fs::file_size(source, ec);
  if (ec || size > kMaxShareImageBytes) {
    engine::LogWarning("SendWebUrlToWX: the share image " + source.string() +
                       (ec ? " cannot be read" : " is too large"));
    return;
  }
  std::ifstream in(source, std::ios::binary);
  std::vector<std::uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (!in) {
    engine::LogWarning("SendWebUrlToWX: the share image " + source.string() + " cannot be read");
    return;
  }
  try {
    fs::create_directories(target.parent_path());
    base::AtomicFileWriter::WriteAll(target.string(), bytes);
  } catch (const std::exception& e) {
    engine::LogError("SendWebUrlToWX: cannot write " + target.string() + ": " + e.what());
  }
}

void WXHelper::SendWebUrlToWX(const std::string& title, const std::string& body, int sceneType,
                              const std::string& url) {
  // The activity is called also when the image could not be copied, as before; it then
  // finds no file at the target path.
  const std::filesystem::path target =
      std::filesystem::path(host::AppPaths::DataPath()) / kShareImage;
  CopyShareImage(target);
  AndroidClass::ActivityJavaObject().Call(
      "SendWebUrlToWX", {base::SanitizeUtf8(title), base::SanitizeUtf8(body), target.string(),
                         EncodeShareLink(url), sceneType});
}

std::string WXHelper::ReqHttps(const std::string& url) {
  // The transport verifies the chain of trust, the host name and the validity, and takes
  // nothing else: that is the whole of the certificate check.
  const auto result =
      transport::HttpGetBlocking(url, std::chrono::seconds(kReqHttpsTimeoutSeconds));
  if (!result.response) throw std::runtime_error("ReqHttps " + url + ": " + result.error.message);
  if (!result.response->IsSuccess())
    throw std::runtime_error("ReqHttps " + url + ": status " +
                             std::to_string(result.response->statusCode));
  const auto& data = result.response->data;
  return base::SanitizeUtf8(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

std::string WXHelper::OpenApi(const std::string& pathAndQuery) const {
  return ReqHttps(openApiUrl_ + pathAndQuery);
}

// Exchanges a login code for the player's id and tokens, then goes straight on to fetch the
// profile, which needs both the id and the access token.
void WXHelper::GetAccessToken(const std::string& code) {
  engine::LogInfo("GetAccessToken");
  const auto answer = ReadObject(
      OpenApi("sns/oauth2/access_token?appid=" + Q(m_AppID) + "&secret=" + Q(m_AppSecret) +
              "&code=" + Q(code) + "&grant_type=authorization_code"),
      "GetAccessToken");
  wxUserData.openID = TextOf(answer, "openid", "GetAccessToken");
  wxUserData.access_token = TextOf(answer, "access_token", "GetAccessToken");
  wxUserData.refresh_token = TextOf(answer, "refresh_token", "GetAccessToken");
  GetWXUserInfo();
}

// Uses the stored token and id, and throws if the answer lacks one of the four fields. `sex` is
// kept as text even when the answer gives a number.
void WXHelper::GetWXUserInfo() {
  engine::LogInfo("GetUserInfo");
  const auto answer = ReadObject(OpenApi("sns/userinfo?access_token=" + Q(wxUserData.access_token) +
                                         "&openid=" + Q(wxUserData.openID)),
                                 "GetUserInfo");
  wxUserData.nickname = TextOf(answer, "nickname", "GetUserInfo");
  wxUserData.sex = TextOf(answer, "sex", "GetUserInfo");
  wxUserData.headimgurl = TextOf(answer, "headimgurl", "GetUserInfo");
  wxUserData.unionid = TextOf(answer, "unionid", "GetUserInfo");
  for (const std::string* value :
       {&wxUserData.nickname, &wxUserData.sex, &wxUserData.headimgurl, &wxUserData.unionid})
    engine::LogInfo(*value);
}

bool WXHelper::CheckToken() {
  engine::LogInfo("CheckToken");
  const auto answer = ReadObject(OpenApi("sns/auth?access_token=" + Q(wxUserData.access_token) +
                                         "&openid=" + Q(wxUserData.openID)),
                                 "CheckToken");
  // TextOf() turns a numeric 0 into "0", so the comparison holds for a number and a string alike.
  // An answer without errcode throws and does not count as an invalid token.
  const std::string code = TextOf(answer, "errcode", "CheckToken");
  return code == "0";
}

// Replaces both tokens, since the next refresh has to use the newly returned one, and keeps the
// openID from GetAccessToken(). The profile is then read again with the new access token.
void WXHelper::RefreshToken() {
  engine::LogInfo("RefreshToken");
  const auto answer =
      ReadObject(OpenApi("sns/oauth2/refresh_token?appid=" + Q(m_AppID) +
                         "&grant_type=refresh_token&refresh_token=" + Q(wxUserData.refresh_token)),
                 "RefreshToken");
  wxUserData.access_token = TextOf(answer, "access_token", "RefreshToken");
  wxUserData.refresh_token = TextOf(answer, "refresh_token", "RefreshToken");
  GetWXUserInfo();
}

}  // namespace quill::platform

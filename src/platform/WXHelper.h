#pragma once
// WeChat log-in, share, WeChat Pay and Alipay through the activity, and the WeChat open
// platform's OAuth exchange for activities that hand over the code by "GetAccessToken".
// The activity sends its answers to the scene object "WXHelper".

#include <filesystem>
#include <string>

#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentSingletion.h"

namespace quill::platform {

struct WXUserData {
  std::string openID;
  std::string access_token;
  std::string refresh_token;
  std::string nickname;
  std::string sex;
  std::string headimgurl;
  std::string unionid;
};

class WXHelper : public engine::Behaviour, public engine::ComponentSingletion<WXHelper> {
  QUILL_COMPONENT(WXHelper)

 public:
  static constexpr const char* kShareImage = "Share/128x128.png";
  static constexpr long kReqHttpsTimeoutSeconds = 15;

  WXHelper();

  void WXLogin(const std::string& _gid, int cmdId, const std::string& _channel);
  void SendWebUrlToWX(const std::string& title, const std::string& body, int sceneType,
                      const std::string& url);
  void WXPay(const std::string& appId, const std::string& partnerId, const std::string& prepayId,
             const std::string& nonceStr, const std::string& timeStamp, const std::string& sign);
  void AilPay(const std::string& info);
  // A blocking GET with the standard certificate checks and a time-out; the body as UTF-8.
  // Throws std::runtime_error for a failed transfer, a rejected certificate or an error status.
  static std::string ReqHttps(const std::string& url);

  // Messages of the activity.
  void WXLoginSuccess(const std::string& code);
  void GetAccessToken(const std::string& code);
  // The OAuth steps; each throws std::runtime_error when the answer lacks a key it reads.
  void GetWXUserInfo();
  bool CheckToken();
  void RefreshToken();

  // The part of the link after its first "?" form-encoded; a link without "?" unchanged.
  static std::string EncodeShareLink(const std::string& url);

  WXUserData wxUserData;
  std::string m_AppID;
  std::string gid;
  int cmdID = 0;
  std::string channel;

 private:
  std::string OpenApi(const std::string& pathAndQuery) const;
  // Copies the package's share image to `target`; a failure is logged and leaves no file.
  void CopyShareImage(const std::filesystem::path& target) const;

  std::string m_AppSecret;
  std::string openApiUrl_;
};

}  // namespace quill::platform

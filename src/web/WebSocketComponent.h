#pragma once
// The client of the operator's web service: the web API calls (version check, notice with
// the key exchange, account, WeChat and Huawei log-ins, pay, customer service, activities,
// feedback), the refresh token, and the encrypted WebSocket channel. Answers reach the
// scripts through the web dispatch hook as (command id, text).

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/CryptoHelper.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentSingletion.h"
#include "web/RefreshTokenStore.h"
#include "web/WebApiRequests.h"
#include "web/WebChannel.h"
#include "web/WebHttp.h"
#include "web/WebSettings.h"

namespace quill::web {

class WebSocketComponent : public engine::Behaviour,
                           public engine::ComponentSingletion<WebSocketComponent> {
  QUILL_COMPONENT(WebSocketComponent)

 public:
  static constexpr const char* kNoNetwork = "网络不可用，请检查网络";
  static constexpr int kFeedbackTimeoutMs = 90000;

  WebSocketComponent();
  ~WebSocketComponent() override;

  // Base of every API URL, ending with "/"; scripts may change it.
  std::string url;
  // Kept for scripts; not used here.
  std::string downloadUrl;
  base::CryptoHelper crypt;
  std::optional<std::string> ClientPvKey;
  std::optional<std::string> ServerPbKey;

  void GetVersion(int cmdId, const std::string& channel);
  void GetNotice(int cmdId);
  void LoginWeb(const std::string& gid, const std::string& account, const std::string& password,
                int cmdId);
  void WXLogin(const std::string& code, const std::string& gid, int cmdId,
               const std::string& channel);
  void WXReLogin(const std::string& refresh_code, const std::string& gid, int cmdId,
                 const std::string& channel);
  void HWLogin(const std::string& huaweiData, const std::string& gid, int cmdID,
               const std::string& channel);
  void Pay(int rechargeID, int playerID, int chargeType, int cmdID);
  void GetFQAConfig(int cmdId);
  void GetActivity(int cmdId, const std::string& channel);
  // Throws std::invalid_argument when playerid or type is not a decimal 32-bit integer.
  // The request runs in the background (the main thread is not held for up to 90 s); a
  // failed request is logged, and no answer is delivered.
  void SendFeedback(int cmdId, const std::string& playerid, const std::string& text,
                    const std::string& type);

  std::string GetToken(const std::string& token) const;
  std::string GetServerKey(const std::string& skey) const;
  std::string RsaEncrypt(const std::string& strData, const std::string& publickey) const;
  void SetReFreshToken(const std::string& refresh_token);
  std::string GetReFreshToken();

  // The channel.
  void InitWebSocket(const std::string& _ip, int _port, int _state);
  void CloseSocket();
  void SendMsg(std::uint16_t msgID, const std::vector<std::uint8_t>& buffers, bool encrypt);
  // Throws std::runtime_error with "ProtocolHeader Error" or "ConvertPackage Error".
  net::PacketInfo ConvertPackage(const std::vector<std::uint8_t>& data) const;
  bool relogin() const { return channel_.relogin; }
  void set_relogin(bool value) { channel_.relogin = value; }
  WebChannel& channel() { return channel_; }

  // Where requests go; the transport's HTTP client unless replaced.
  void SetHttpSend(WebHttpSend send) { send_ = std::move(send); }
  const std::string& payReturnLink() const { return payReturnLink_; }
  // GET requests started and not yet answered.
  int pendingRequests() const { return static_cast<int>(waiting_.size()) + inFlight_; }

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // The settings are read once, when the component is made.
  explicit WebSocketComponent(const WebSettings& settings);

  struct Waiting {
    std::string url;
    int cmdId;
  };
  WebApiRequests Requests() const { return WebApiRequests(crypt, url); }
  std::string MachineCode() const;
  void SendWebGet(std::string requestUrl, int cmdId);
  void StartGet(const Waiting& request);
  void OnGetAnswer(int cmdId, const std::string& requestUrl, WebHttpAnswer answer);
  bool LearnServerKey(const std::string& text, const std::string& requestUrl);

  std::string payReturnLink_;
  RefreshTokenStore tokens_;
  WebHttpSend send_;
  std::vector<Waiting> waiting_;
  int inFlight_ = 0;
  // Answers that come after the component is gone find this expired and are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::mt19937_64 random_;
  WebChannel channel_;
};

}  // namespace quill::web

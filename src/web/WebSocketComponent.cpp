#include "web/WebSocketComponent.h"

#include <stdexcept>

#include "base/TextEncoding.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/SceneManager.h"
#include "net/WebChannelCodec.h"
#include "web/WebAnswer.h"
#include "web/WebHooks.h"
#include "web/WebSettings.h"

namespace quill::web {
WebSocketComponent::WebSocketComponent() : WebSocketComponent(WebSettings::Current()) {}

WebSocketComponent::WebSocketComponent(const WebSettings& settings)
    : url(settings.apiUrl),
      crypt(settings.aesKey, settings.aesIv, settings.signKey),
      payReturnLink_(settings.payReturnLink),
      tokens_(settings.tokenFolder, settings.tokenKeyring),
      send_(TransportHttpSend()),
      random_(std::random_device{}()),
      channel_(crypt,
               WebChannel::Events{
                   [](int cmdId) { WebHooks::Current().dispatchWeb(cmdId, ""); },
                   [](net::PacketInfo& packet) { WebHooks::Current().dispatchPacket(packet); },
               }) {}

WebSocketComponent::~WebSocketComponent() {
  *alive_ = false;
}

void WebSocketComponent::OnDestroy() {
  *alive_ = false;
  channel_.CloseSocket();
}

// Asked of the hook at each log-in and not cached, so a hook registered later is picked up.
std::string WebSocketComponent::MachineCode() const {
  return WebHooks::Current().machineCode();
}

void WebSocketComponent::GetVersion(int cmdId, const std::string& channel) {
  // Offline, nothing is queued, so no answer follows under cmdId; the message box is the only
  // sign.
  if (!WebHooks::Current().hasNetwork()) {
    WebHooks::Current().showMessageBox(kNoNetwork);
    return;
  }
  SendWebGet(Requests().Version(channel), cmdId);
}

void WebSocketComponent::GetNotice(int cmdId) {
  WebHooks& hooks = WebHooks::Current();
  if (!hooks.hasNetwork()) {
    hooks.showMessageBox(kNoNetwork);
    hooks.closeWaitOverlay();
    return;
  }
  ServerPbKey.reset();
  const std::int32_t ck =
      WebApiRequests::NoticeCheckNumber(WebApiRequests::LocalTicksNow(), random_);
  std::string publicKey;
  std::string privateKey;
  if (!base::CryptoHelper::GetRsaKey(publicKey, privateKey))
    engine::LogError("GetNotice: no RSA key pair could be made; the notice goes without one");
  ClientPvKey = privateKey;
  SendWebGet(Requests().Notice(ck, publicKey), cmdId);
}

void WebSocketComponent::LoginWeb(const std::string& gid, const std::string& account,
                                  const std::string& password, int cmdId) {
  // Without the server's key the RSA step fails to the empty text, as the server expects.
  const std::string pwd =
      crypt.RsaEncrypt(base::CryptoHelper::Md5Encrypt(password), ServerPbKey.value_or(""));
  SendWebGet(Requests().LocalLogin(gid, account, pwd), cmdId);
}

void WebSocketComponent::WXLogin(const std::string& code, const std::string& gid, int cmdId,
                                 const std::string& channel) {
  SendWebGet(Requests().WxLogin(code, gid, channel, MachineCode()), cmdId);
}

void WebSocketComponent::WXReLogin(const std::string& refresh_code, const std::string& gid,
                                   int cmdId, const std::string& channel) {
  SendWebGet(Requests().WxReLogin(refresh_code, gid, channel, MachineCode()), cmdId);
}

void WebSocketComponent::HWLogin(const std::string& huaweiData, const std::string& gid, int cmdID,
                                 const std::string& channel) {
  SendWebGet(Requests().HwLogin(huaweiData, gid, channel, MachineCode()), cmdID);
}

void WebSocketComponent::Pay(int rechargeID, int playerID, int chargeType, int cmdID) {
  const std::string payUrl = Requests().Pay(rechargeID, playerID, chargeType, payReturnLink_);
  // A fetched payment answers under cmdID like other GET requests. On the browser path cmdID goes
  // unused and nothing is dispatched from here.
  if (WebApiRequests::PayIsFetched(chargeType))
    SendWebGet(payUrl, cmdID);
  else
    WebHooks::Current().openUrl(payUrl);
}

void WebSocketComponent::GetFQAConfig(int cmdId) {
  SendWebGet(Requests().CustomerService(), cmdId);
}

void WebSocketComponent::GetActivity(int cmdId, const std::string& channel) {
  SendWebGet(Requests().Activity(channel), cmdId);
}

void WebSocketComponent::SendFeedback(int cmdId, const std::string& playerid,
                                      const std::string& text, const std::string& type) {
  std::string error;
  const auto post = Requests().Feedback(playerid, text, type, error);
  if (!post) throw std::invalid_argument(error);
  WebHttpCall call;
  call.url = post->url;
  call.post = true;
  call.body = post->body;
  call.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                  {"Content-Length", std::to_string(post->body.size())},
                  {"Connection", "keep-alive"},
                  {"paramaters", "no-cache"}};
  call.timeout = std::chrono::milliseconds(kFeedbackTimeoutMs);
  ++inFlight_;
  std::weak_ptr<bool> alive = alive_;
  send_(call, [this, alive, cmdId, requestUrl = call.url](WebHttpAnswer answer) {
    if (alive.expired()) return;
    --inFlight_;
    if (!answer.arrived || answer.status < 200 || answer.status >= 300) {
      engine::LogError("SendFeedback " + requestUrl + " failed: " +
                       (answer.arrived ? "status " + std::to_string(answer.status) : answer.error));
      return;
    }
    WebHooks::Current().dispatchWeb(cmdId, base::SanitizeUtf8(answer.body));
  });
}

std::string WebSocketComponent::GetToken(const std::string& token) const {
  return base::CryptoHelper::RsaDecrypt(token, ClientPvKey.value_or(""));
}

// The same decryption LearnServerKey applies to "skey", but the result is only returned and
// ServerPbKey stays as it is.
std::string WebSocketComponent::GetServerKey(const std::string& skey) const {
  return crypt.AesDecrypt(skey, crypt.AesKey());
}

std::string WebSocketComponent::RsaEncrypt(const std::string& strData,
                                           const std::string& publickey) const {
  return base::CryptoHelper::RsaEncrypt(strData, publickey);
}

void WebSocketComponent::SetReFreshToken(const std::string& refresh_token) {
  tokens_.Set(refresh_token);
}

std::string WebSocketComponent::GetReFreshToken() {
  return tokens_.Get();
}

// --- GET requests --------------------------------------------------------------------

void WebSocketComponent::SendWebGet(std::string requestUrl, int cmdId) {
  // Sent from the next frame's Update, as the frame-stepped request waits one frame.
  waiting_.push_back({std::move(requestUrl), cmdId});
}

void WebSocketComponent::Update() {
  // Taking the whole list first keeps the loop valid if a sender answers at once and a script
  // queues another request from its handler; that one waits for the next frame.
  std::vector<Waiting> due;
  due.swap(waiting_);
  for (const Waiting& request : due) StartGet(request);
  channel_.Update();
}

void WebSocketComponent::Awake() {
  // The web session and its channel outlive the scenes the game opens and closes.
  engine::SceneManager::DontDestroyOnLoad(gameObject());
}

void WebSocketComponent::StartGet(const Waiting& request) {
  // Only the URL is set, so the call stays a GET without headers or body, and its zero timeout
  // leaves the transport's own limits in force.
  WebHttpCall call;
  call.url = request.url;
  ++inFlight_;
  std::weak_ptr<bool> alive = alive_;
  // The command id and URL are copied because `request` belongs to Update's local list, which is
  // gone when a later answer arrives.
  send_(call, [this, alive, cmdId = request.cmdId, requestUrl = request.url](WebHttpAnswer a) {
    if (alive.expired()) return;
    --inFlight_;
    OnGetAnswer(cmdId, requestUrl, std::move(a));
  });
}

void WebSocketComponent::OnGetAnswer(int cmdId, const std::string& requestUrl,
                                     WebHttpAnswer answer) {
  if (!answer.arrived) {
    engine::LogError("web request " + requestUrl + " failed: " + answer.error);
    return;
  }
  if (answer.status < 200 || answer.status >= 300) {
    engine::LogError("web request " + requestUrl + " failed: status " +
                     std::to_string(answer.status));
    return;
  }
  std::string text = base::SanitizeUtf8(answer.body);
  if (text.size() != answer.body.size() || text != answer.body)
    engine::LogWarning("web answer of " + requestUrl + " was not valid UTF-8; bad bytes replaced");
  if (!ServerPbKey && !LearnServerKey(text, requestUrl)) return;
  WebHooks::Current().dispatchWeb(cmdId, text);
}

bool WebSocketComponent::LearnServerKey(const std::string& text, const std::string& requestUrl) {
  std::string error;
  const auto members = ReadFlatAnswer(text, error);
  if (!members) {
    engine::LogError("web answer of " + requestUrl + " dropped: " + error);
    return false;
  }
  const auto ret = members->find("ret");
  const auto skey = members->find("skey");
  // Both members must be present, though the value of "ret" is not looked at. An answer lacking
  // either still returns true and is dispatched, with the key left unset.
  if (ret != members->end() && skey != members->end()) {
    // Even an empty result leaves the optional set, so later answers skip this step until
    // GetNotice resets it.
    ServerPbKey = crypt.AesDecrypt(skey->second, crypt.AesKey());
    if (ServerPbKey->empty()) engine::LogWarning("the server's key in \"skey\" did not decrypt");
  }
  return true;
}

// --- channel -------------------------------------------------------------------------

void WebSocketComponent::InitWebSocket(const std::string& _ip, int _port, int _state) {
  channel_.InitWebSocket(_ip, _port, _state);
}

void WebSocketComponent::CloseSocket() {
  channel_.CloseSocket();
}

void WebSocketComponent::SendMsg(std::uint16_t msgID, const std::vector<std::uint8_t>& buffers,
                                 bool encrypt) {
  channel_.SendMsg(msgID, buffers, encrypt);
}

net::PacketInfo WebSocketComponent::ConvertPackage(const std::vector<std::uint8_t>& data) const {
  std::string error;
  auto packet = net::WebChannelCodec::ConvertPackage(data, error);
  if (!packet) throw std::runtime_error(error);
  return std::move(*packet);
}

}  // namespace quill::web

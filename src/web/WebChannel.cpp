/*
 * Runs one WebSocket connection at a time and hands its packets to the owner's callbacks. Client
 * handlers put decoded packets in the pump or plan a reconnect; Update, called every frame,
 * carries out a due reconnect and then steps the pump. Both callbacks in `events_` must be set, as
 * they are used without a check.
 */
#include "web/WebChannel.h"

#include <stdexcept>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "net/WebChannelCodec.h"

namespace quill::web {

WebChannel::WebChannel(const base::CryptoHelper& crypt, Events events)
    : crypt_(crypt), events_(std::move(events)) {}

WebChannel::~WebChannel() = default;

std::string WebChannel::UriFor(const std::string& host, int port, int state) {
  return std::string(state == 1 ? "wss://" : "ws://") + host + ":" + std::to_string(port);
}

void WebChannel::InitWebSocket(const std::string& ip, int port, int state) {
  ip_ = ip;
  port_ = port;
  state_ = state;
  relogin = false;
  backoff_.Reset();
  reconnectAt_.reset();
  Connect();
}

void WebChannel::Connect() {
  // The earlier client is closed and dropped: after its destructor none of its events come.
  if (client_) {
    client_->Close();
    client_.reset();
  }
  ++connectAttempts_;
  const std::string uri = UriFor(ip_, port_, state_);
  try {
    client_ = std::make_unique<transport::WebSocketClient>(uri);
  } catch (const std::invalid_argument& e) {
    // An address the client rejects is not retried: `client_` stays empty, and SendMsg returns at
    // once.
    engine::LogError(std::string("InitWebSocket: ") + e.what());
    return;
  }
  // Handlers are attached before Open, so no event can arrive without one.
  client_->OnOpen = [this](transport::WebSocketClient&) {
    backoff_.Reset();
    events_.web(kOpenedEvent);
  };
  client_->OnBinary = [this](transport::WebSocketClient&, std::span<const std::uint8_t> bytes) {
    OnBinary(bytes);
  };
  client_->OnText = [](transport::WebSocketClient&, std::string_view) {};
  // A close without an error plans no reconnect; only OnError does.
  client_->OnClosed = [](transport::WebSocketClient&, std::uint16_t, const std::string&) {};
  client_->OnError = [this](transport::WebSocketClient&, const transport::WebSocketError& e) {
    OnError(e);
  };
  client_->Open();
}

void WebChannel::CloseSocket() {
  reconnectAt_.reset();
  reconnectDue_ = false;
  // Kept until the next InitWebSocket so that the close handshake can finish.
  if (client_) client_->Close();
}

void WebChannel::SendMsg(std::uint16_t msgID, std::span<const std::uint8_t> buffers, bool encrypt) {
  // Messages are dropped here, not queued for the next connection.
  if (!client_ || !client_->IsOpen()) return;
  const auto message = net::WebChannelCodec::Encode(msgID, buffers, encrypt, crypt_);
  if (!message) {
    engine::LogError("SendMsg " + std::to_string(msgID) +
                     ": the body could not be encrypted (check the AES settings)");
    return;
  }
  client_->SendBinary(*message);
}

void WebChannel::OnBinary(std::span<const std::uint8_t> bytes) {
  std::string error;
  auto packet = net::WebChannelCodec::ConvertPackage(bytes, error);
  if (!packet) {
    engine::LogError("web channel: " + error + " (message of " + std::to_string(bytes.size()) +
                     " bytes dropped)");
    return;
  }
  pump_.Push(std::move(*packet));
}

void WebChannel::OnError(const transport::WebSocketError& error) {
  engine::LogWarning("web channel " + UriFor(ip_, port_, state_) + ": " + error.message);
  // With `relogin` set, an error ends the attempt: waiting packets are discarded, the flag is used
  // up and the scripts get kFailedEvent instead of a reconnect.
  if (relogin) {
    pump_.Clear();
    relogin = false;
    events_.web(kFailedEvent);
    return;
  }
  const double delay = backoff_.NextDelay();
  if (delay <= 0) {
    // Not from inside the client's own handler: the next frame's Update makes it.
    reconnectDue_ = true;
    return;
  }
  // A delay of 0.5 at time 10 gives 10.5, and the first Update at or after that connects.
  reconnectAt_ = UnscaledNow() + delay;
}

double WebChannel::UnscaledNow() {
  return engine::World::Current().time().unscaledTime;
}

void WebChannel::Update() {
  if (reconnectDue_ || (reconnectAt_ && UnscaledNow() >= *reconnectAt_)) {
    // Cleared before Connect, so a reconnect planned by an error during it would not be wiped.
    reconnectDue_ = false;
    reconnectAt_.reset();
    Connect();
  }
  pump_.Step(events_.packet);
}

}  // namespace quill::web

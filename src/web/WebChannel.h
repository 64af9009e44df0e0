#pragma once
// The operator's WebSocket channel: messages with the masked 14-byte header both ways,
// plain or AES bodies, received packets pumped to the scripts a few every fourth frame,
// and reconnects after errors.
//
// Two things differ from the channel this replaces, both because the old way fails badly
// against a server that is down:
// - InitWebSocket closes the earlier client and hears nothing more from it; before, every
//   error left one more live connection behind.
// - After an error (without `relogin`) the first reconnect is immediate and the next ones
//   wait 0.5, 1, 2, 4 and then 5 seconds of unscaled time each, until a connection opens
//   or the scripts close the channel; before, reconnects ran in a loop without delay.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/CryptoHelper.h"
#include "net/PacketInfo.h"
#include "transport/WebSocketClient.h"
#include "web/ReconnectBackoff.h"
#include "web/WebChannelPump.h"

namespace quill::web {

class WebChannel {
 public:
  static constexpr int kOpenedEvent = 101003;
  static constexpr int kFailedEvent = 100000;

  struct Events {
    std::function<void(int cmdId)> web;  // 101003, 100000, with an empty text
    std::function<void(net::PacketInfo&)> packet;
  };

  WebChannel(const base::CryptoHelper& crypt, Events events);
  ~WebChannel();

  // "wss://host:port" for state 1, "ws://host:port" otherwise.
  static std::string UriFor(const std::string& host, int port, int state);

  void InitWebSocket(const std::string& ip, int port, int state);
  void CloseSocket();
  // Nothing when there is no open client.
  void SendMsg(std::uint16_t msgID, std::span<const std::uint8_t> buffers, bool encrypt);
  // Once a frame: a reconnect that has come due, then the pump.
  void Update();

  bool relogin = false;
  const std::string& ip() const { return ip_; }
  int port() const { return port_; }
  int state() const { return state_; }
  bool IsOpen() const { return client_ && client_->IsOpen(); }
  bool reconnectPending() const { return reconnectDue_ || reconnectAt_.has_value(); }
  // Connections made so far (first ones and reconnects), for logs and tests.
  int connectAttempts() const { return connectAttempts_; }
  std::optional<double> reconnectAt() const { return reconnectAt_; }
  WebChannelPump& pump() { return pump_; }

 private:
  static double UnscaledNow();
  void Connect();
  void OnError(const transport::WebSocketError& error);
  void OnBinary(std::span<const std::uint8_t> bytes);

  const base::CryptoHelper& crypt_;
  Events events_;
  std::unique_ptr<transport::WebSocketClient> client_;
  std::string ip_;
  int port_ = 0;
  int state_ = 0;
  WebChannelPump pump_;
  ReconnectBackoff backoff_;
  std::optional<double> reconnectAt_;
  bool reconnectDue_ = false;
  int connectAttempts_ = 0;
};

}  // namespace quill::web

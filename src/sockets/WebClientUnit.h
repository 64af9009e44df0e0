#pragma once
// One WebSocket connection to one game server address. Every packet is one binary
// message: the command id (32-bit little-endian) and then the body, nothing else. The unit
// reports the result of each connect attempt and the loss of an established connection
// to its owner (a socket group) through callbacks; reconnecting is the owner's decision.
//
// Main thread only: the WebSocket client delivers its events there. Units are held by
// std::shared_ptr (groups and scripts share them), so that a callback which drops the
// owner's last reference does not pull the unit away under its own feet.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/PacketInfo.h"
#include "sockets/IPInfo.h"

namespace quill::transport {
class WebSocketClient;
struct WebSocketError;
}  // namespace quill::transport

namespace quill::sockets {

enum class ConnectState : std::int32_t {
  None = 0,
  Connecting = 1,
  ConnectSuccess = 2,
  ConnectFail = 3,
  ConnectError = 4,
};

class WebClientUnit : public std::enable_shared_from_this<WebClientUnit> {
 public:
  using UnitCallback = std::function<void(const std::shared_ptr<WebClientUnit>&)>;
  using ReceiveCallback = std::function<void(const std::shared_ptr<net::PacketInfo>&)>;
  using SendCallback = std::function<void(const std::shared_ptr<net::PacketInfo>&, bool)>;

  explicit WebClientUnit(int socketType);
  ~WebClientUnit();
  WebClientUnit(const WebClientUnit&) = delete;
  WebClientUnit& operator=(const WebClientUnit&) = delete;

  // The address this unit holds (shared with the group's pool), or none.
  std::shared_ptr<IPInfo> socketGroupIPInfo;
  // Whether heartbeats are wanted on this connection; the unit itself sends none.
  bool sendHeatBeat = false;

  bool isConnect() const;
  int socketType() const { return m_socketType; }
  ConnectState connectState() const { return m_connectState; }

  void SetSocketErrorCallBack(UnitCallback errorCall) { m_cbOnSocketError = std::move(errorCall); }
  void SetCbOnReceiveProto(ReceiveCallback cb) { m_cbOnReceivePacket = std::move(cb); }
  // Kept for the owner; the unit does not call it.
  void SetCbOnSendProto(SendCallback cb) { m_cbOnSendPacket = std::move(cb); }

  // Marks the address in use and connects to ws://ip:port. A port that is no decimal
  // number 0-65535 releases the address again and throws std::invalid_argument before any
  // connection is made; any other failure to start is reported through the callback.
  void BeginConnect(const std::shared_ptr<IPInfo>& ipInfo, UnitCallback callback);
  // One binary message when the connection is open; nothing otherwise.
  void SendPacket(const net::PacketInfo& packet);
  // Reports a loss recorded by an error event, from the frame after it.
  void Update();
  // Back to None: closes and forgets the connection and releases the address.
  void Close();
  // Releases and forgets the address, leaving the connection alone.
  void ClearIPInfo();

 private:
  void Connect(const std::string& host, int port, UnitCallback callback);
  void Attach(transport::WebSocketClient& client);
  void OnOpened(transport::WebSocketClient& client);
  void OnBinary(const std::uint8_t* data, std::size_t size);
  void OnClosed(std::uint16_t code, const std::string& reason);
  void OnError(const transport::WebSocketError& error);
  void ReportResult();
  void ReportLoss();

  int m_socketType;
  ConnectState m_connectState = ConnectState::None;
  std::unique_ptr<transport::WebSocketClient> m_socket;
  UnitCallback m_cbOnConnectResult;
  UnitCallback m_cbOnSocketError;
  ReceiveCallback m_cbOnReceivePacket;
  SendCallback m_cbOnSendPacket;
};

}  // namespace quill::sockets

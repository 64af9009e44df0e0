#include "sockets/WebClientUnit.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

#include "engine/runtime/Log.h"
#include "transport/WebSocketClient.h"

namespace quill::sockets {
namespace {

// The port as a decimal number 0-65535, or -1.
int ParsePort(const std::string& text) {
  int port = -1;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, port);
  // The whole text must be consumed: "8080x" stops before the end, "+80" does not parse, and
  // "70000" parses but is out of range, so all three give -1.
  if (text.empty() || error != std::errc() || at != end || port < 0 || port > 65535) return -1;
  return port;
}

// A host text goes into the URI unchanged; one that would change its path, user or port
// part is refused instead of being connected to somewhere else.
bool IsPlainHost(const std::string& host) {
  if (host.empty()) return false;
  for (char c : host) {
    if (c <= ' ' || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\' || c == 0x7f)
      return false;
  }
  return true;
}

// Needs at least four bytes, which OnBinary checks. Bytes 01 02 00 00 give 1 + 2 * 256 = 513.
// Widening to unsigned before the shift keeps a high top byte from overflowing a signed int.
std::int32_t ReadCommandId(const std::uint8_t* data) {
  const std::uint32_t raw = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                            std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
  return static_cast<std::int32_t>(raw);
}

}  // namespace

WebClientUnit::WebClientUnit(int socketType) : m_socketType(socketType) {}

WebClientUnit::~WebClientUnit() {
  // Releases the address, so that a unit dropped without Close does not hold it for good.
  ClearIPInfo();
}

bool WebClientUnit::isConnect() const {
  // Asks the socket, not m_connectState, so the two can differ, for instance between an error
  // event and the next Update.
  return m_socket && m_socket->IsOpen();
}

void WebClientUnit::BeginConnect(const std::shared_ptr<IPInfo>& ipInfo, UnitCallback callback) {
  if (!ipInfo) throw std::invalid_argument("WebClientUnit.BeginConnect: no address given");
  socketGroupIPInfo = ipInfo;
  ipInfo->ipUsed = true;
  const int port = ParsePort(ipInfo->port);
  if (port < 0) {
    // Copied first because ipInfo may refer to socketGroupIPInfo itself, which ClearIPInfo
    // empties.
    const std::string text = ipInfo->port;
    // Released before the error goes up, so that the pool can still use the address.
    ClearIPInfo();
    throw std::invalid_argument("WebClientUnit.BeginConnect: port \"" + text +
                                "\" is not a decimal number from 0 to 65535");
  }
  Connect(ipInfo->ip, port, std::move(callback));
}

void WebClientUnit::Connect(const std::string& host, int port, UnitCallback callback) {
  if (isConnect()) Close();
  m_cbOnConnectResult = std::move(callback);
  m_connectState = ConnectState::Connecting;
  try {
    if (!IsPlainHost(host)) throw std::invalid_argument("\"" + host + "\" is not a host name");
    auto client =
        std::make_unique<transport::WebSocketClient>("ws://" + host + ":" + std::to_string(port));
    // Handlers are attached and m_socket is set before Open, because each connection event is
    // accepted only from the client that m_socket holds.
    Attach(*client);
    m_socket = std::move(client);
    m_socket->Open();
  } catch (const std::exception& e) {
    engine::LogError(std::string("连接服务器失败!!!") + e.what());
    m_socket.reset();
    m_connectState = ConnectState::ConnectFail;
    ReportResult();
  }
}

namespace {
// A server may send text messages up to the message limit (20 of 8 MiB made a 168 MB log):
// the log keeps the start of each, cut on a character boundary, and says how long it was.
constexpr std::size_t kLoggedTextBytes = 256;

std::string TextForLog(std::string_view text) {
  if (text.size() <= kLoggedTextBytes) return std::string(text);
  std::size_t cut = kLoggedTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) +
         " bytes in all)";
}
}  // namespace

void WebClientUnit::Attach(transport::WebSocketClient& client) {
  client.OnOpen = [this](transport::WebSocketClient& from) { OnOpened(from); };
  client.OnText = [](transport::WebSocketClient&, std::string_view text) {
    engine::LogInfo("Text Message received from server: " + TextForLog(text));
  };
  client.OnBinary = [this](transport::WebSocketClient& from, std::span<const std::uint8_t> bytes) {
    if (&from == m_socket.get()) OnBinary(bytes.data(), bytes.size());
  };
  client.OnClosed = [this](transport::WebSocketClient& from, std::uint16_t code,
                           const std::string& reason) {
    if (&from == m_socket.get()) OnClosed(code, reason);
  };
  client.OnError = [this](transport::WebSocketClient& from, const transport::WebSocketError& e) {
    if (&from == m_socket.get()) OnError(e);
  };
}

void WebClientUnit::OnOpened(transport::WebSocketClient& client) {
  if (&client != m_socket.get()) return;  // a client this unit has replaced
  m_connectState = ConnectState::ConnectSuccess;
  ReportResult();
}

void WebClientUnit::OnBinary(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || !m_cbOnReceivePacket) return;
  auto packet = std::make_shared<net::PacketInfo>(
      ReadCommandId(data), 0, std::vector<std::uint8_t>(data + 4, data + size), m_socketType);
  auto keep = weak_from_this().lock();
  try {
    m_cbOnReceivePacket(packet);
  } catch (const std::exception& e) {
    // A consumer's fault is this packet's, not the connection's: the next packet still
    // arrives.
    engine::LogError("Packet " + packet->ToString() + " was not handled: " + e.what());
  }
}

void WebClientUnit::OnClosed(std::uint16_t code, const std::string& reason) {
  engine::LogInfo("WebSocket Closed! code" + std::to_string(code) + ", " + reason);
  // A close while connecting reports nothing here, and after a recorded error the report is left
  // to Update, so one loss is not told twice.
  if (m_connectState != ConnectState::ConnectSuccess) return;
  auto keep = weak_from_this().lock();
  // The owner is told while the unit still holds its address, which Close then releases.
  ReportLoss();
  Close();
}

void WebClientUnit::OnError(const transport::WebSocketError& error) {
  std::string description;
  if (error.kind == transport::WebSocketErrorKind::Upgrade) {
    description = "Unknown: Status Code from Server: " + std::to_string(error.upgradeStatus) +
                  " and Message: " + error.upgradeReason;
  } else {
    description = error.message;
  }
  engine::LogError("WebSocket onError: " + description);
  auto keep = weak_from_this().lock();
  // During an attempt the error is its result and goes to the connect callback. After a successful
  // connect it only changes the state.
  if (m_connectState == ConnectState::Connecting) {
    m_connectState = ConnectState::ConnectFail;
    if (!m_cbOnConnectResult) return;
    ReportResult();
  }
  // The loss of an established connection is reported from the next Update.
  if (m_connectState == ConnectState::ConnectSuccess) m_connectState = ConnectState::ConnectError;
}

void WebClientUnit::SendPacket(const net::PacketInfo& packet) {
  if (!isConnect()) return;
  const std::size_t bodySize = packet.PacketBytes ? packet.PacketBytes->size() : 0;
  std::vector<std::uint8_t> message(4 + bodySize);
  const auto id = static_cast<std::uint32_t>(packet.CmdID);
  for (int i = 0; i < 4; ++i) message[i] = static_cast<std::uint8_t>(id >> (8 * i));
  if (bodySize) std::memcpy(message.data() + 4, packet.PacketBytes->data(), bodySize);
  m_socket->SendBinary(message);
}

void WebClientUnit::Update() {
  // ConnectError is set only by OnError. A Close before this runs resets the state, and the loss
  // is then not reported.
  if (m_connectState != ConnectState::ConnectError) return;
  auto keep = weak_from_this().lock();
  ReportLoss();
  Close();
}

// Works in any state, and a repeated call finds nothing left to release. The callbacks are kept,
// so the unit can connect again.
void WebClientUnit::Close() {
  m_connectState = ConnectState::None;
  if (m_socket) {
    // Forgotten before closing: an event the close raises belongs to no unit any more.
    std::unique_ptr<transport::WebSocketClient> socket = std::move(m_socket);
    if (socket->IsOpen()) socket->Close();
  }
  ClearIPInfo();
}

void WebClientUnit::ClearIPInfo() {
  if (socketGroupIPInfo) socketGroupIPInfo->ipUsed = false;
  socketGroupIPInfo.reset();
}

void WebClientUnit::ReportResult() {
  // Calls a copy, since the callback may start another connect and so replace m_cbOnConnectResult
  // while it is still running.
  if (UnitCallback callback = m_cbOnConnectResult) callback(weak_from_this().lock());
}

void WebClientUnit::ReportLoss() {
  if (UnitCallback callback = m_cbOnSocketError) callback(weak_from_this().lock());
}

}  // namespace quill::sockets

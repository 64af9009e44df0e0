#pragma once
// A WebSocket client connection ("ws://" and "wss://"), for the game-server connections
// and the operator's channel.
//
//   auto ws = std::make_unique<transport::WebSocketClient>("ws://127.0.0.1:9000/");
//   ws->OnOpen = [](WebSocketClient& c) { c.SendText("hello"); };
//   ws->OnBinary = [](WebSocketClient&, std::span<const std::uint8_t> bytes) { ... };
//   ws->Open();
//
// Threads: every member is main-thread only. The protocol runs on the process's one I/O
// thread (IoThread); events reach the handlers on the main thread, one at a time and in the
// order they happened, at the first step of a frame (the World's MainThreadQueue drain).
// A connection ends with exactly one of OnClosed (a close handshake: the peer's or ours)
// and OnError (anything else: refused, timed out, TLS, upgrade refused, network loss,
// protocol error, a message over the size limit). After Close() only OnClosed may still
// come; after the destructor nothing comes. A handler may destroy its client.
//
// A client must not outlive the World it was made in.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::engine {
class MainThreadQueue;
}

namespace quill::transport {

class IoThread;
class MessageBufferPool;
struct WebSocketEvent;
class WebSocketSession;
template <class Event>
class EventChannel;

struct WebSocketOptions {
  // Unset members take the process's TransportDefaults when the client is made.
  std::chrono::milliseconds connectTimeout{0};
  // The longest wait for the peer's part of a close (its close frame, the end of the TCP
  // stream); then the connection is dropped and reported as it ended.
  std::chrono::milliseconds closeTimeout{0};
  std::size_t maxMessageSize = 0;
  // The bytes accepted by SendText/SendBinary and not yet taken by the network: a send that
  // would go past it is refused and the connection ends with OnError (SendQueueFull), as a
  // peer that stops reading is as good as gone. A single message larger than the limit is
  // sent when nothing else waits.
  std::size_t maxSendQueue = 0;
  std::string extraCaFile;
  // Extra request headers of the upgrade request.
  std::vector<std::pair<std::string, std::string>> headers;
};

enum class WebSocketErrorKind {
  Connect,        // resolve or TCP connect failed (socketErrno says why)
  Timeout,        // connect, TLS and upgrade did not finish within the connect time-out
  Tls,            // TLS handshake failed (certificate not trusted, host-name mismatch, ...)
  Upgrade,        // the server answered the upgrade request with another status
  MessageTooBig,  // a received message exceeded maxMessageSize; closed with 1009
  SendQueueFull,  // more than maxSendQueue bytes waited to be sent; the connection dropped
  Network,        // the established connection was lost or broke the protocol
};

struct WebSocketError {
  WebSocketErrorKind kind = WebSocketErrorKind::Network;
  std::string message;
  // The upgrade response's status line when one was received and was not 101 (else 0, "").
  int upgradeStatus = 0;
  std::string upgradeReason;
  // The POSIX errno of the failing socket operation, 0 when the error is not a socket error.
  int socketErrno = 0;
};

enum class WebSocketState { Initial, Connecting, Open, Closing, Closed };

class WebSocketClient {
 public:
  // Throws std::invalid_argument for a malformed URL or a scheme other than ws and wss.
  // The events go to `queue` (the current World's when null).
  explicit WebSocketClient(std::string url, WebSocketOptions options = {},
                           engine::MainThreadQueue* queue = nullptr);
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  std::function<void(WebSocketClient&)> OnOpen;
  std::function<void(WebSocketClient&, std::string_view text)> OnText;
  std::function<void(WebSocketClient&, std::span<const std::uint8_t> bytes)> OnBinary;
  std::function<void(WebSocketClient&, std::uint16_t code, const std::string& reason)> OnClosed;
  std::function<void(WebSocketClient&, const WebSocketError& error)> OnError;

  // Starts connecting (once; later calls are ignored).
  void Open();
  // Starts the close handshake with this code and reason (1000 = normal; a reason is cut
  // to the 123 bytes a close frame holds). Before the connection opened, abandons the
  // attempt and OnClosed(1006, "closed before the connection opened") follows.
  void Close(std::uint16_t code = 1000, std::string_view reason = {});
  // Queued for sending when open; return false (nothing sent) otherwise, and when the send
  // queue is full (see maxSendQueue: OnError follows).
  bool SendText(std::string_view text);
  bool SendBinary(std::span<const std::uint8_t> bytes);
  // Backpressure on receive: while paused nothing more is read from the connection (the
  // messages already read still arrive), so TCP holds the peer back; resuming reads again.
  // A consumer that falls behind pauses and resumes once it has caught up. Pings are not
  // answered while paused.
  void PauseReceiving();
  void ResumeReceiving();
  bool receivingPaused() const noexcept { return receivingPaused_; }
  // A ping with an optional payload (at most 125 bytes); pongs need no handling, and the
  // peer's pings are answered without the owner's help.
  bool Ping(std::string_view payload = {});

  WebSocketState state() const noexcept { return state_; }
  bool IsOpen() const noexcept { return state_ == WebSocketState::Open; }
  const std::string& url() const noexcept { return url_; }
  const WebSocketOptions& options() const noexcept { return options_; }

 private:
  void Deliver(WebSocketEvent& event);
  bool Send(std::string payload, bool binary);

  std::string url_;
  WebSocketOptions options_;
  engine::MainThreadQueue* queue_;
  WebSocketState state_ = WebSocketState::Initial;
  bool receivingPaused_ = false;
  std::shared_ptr<IoThread> io_;
  std::shared_ptr<EventChannel<WebSocketEvent>> channel_;
  std::shared_ptr<MessageBufferPool> buffers_;
  std::shared_ptr<WebSocketSession> session_;
};

}  // namespace quill::transport

#pragma once
// The I/O-thread side of one WebSocket connection. Everything here runs on the IoThread;
// the owning WebSocketClient talks to it only by posting, and hears from it only through
// the EventChannel, so no state is shared between the two threads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <boost/beast/core/flat_buffer.hpp>

#include "transport/EventChannel.h"
#include "transport/MessageBufferPool.h"
#include "transport/Url.h"
#include "transport/WebSocketClient.h"

namespace boost::asio {
class io_context;
}

namespace quill::transport {

struct WebSocketOpened {};
// One whole message, in the buffer it was read into (see MessageBufferPool).
struct WebSocketMessage {
  boost::beast::flat_buffer buffer;
  bool text = false;
};
struct WebSocketClosed {
  std::uint16_t code = 1005;
  std::string reason;
};

struct WebSocketEvent {
  std::variant<WebSocketOpened, WebSocketMessage, WebSocketClosed, WebSocketError> body;
};

struct WebSocketSessionConfig {
  Url url;
  std::chrono::milliseconds connectTimeout{10000};
  std::chrono::milliseconds closeTimeout{5000};
  std::size_t maxMessageSize = 16u << 20;
  std::size_t maxSendQueue = 16u << 20;
  std::string extraCaFile;
  std::vector<std::pair<std::string, std::string>> headers;
};

class WebSocketSession {
 public:
  // Makes the plain or the TLS session for the URL's scheme.
  static std::shared_ptr<WebSocketSession> Make(boost::asio::io_context& io,
                                                WebSocketSessionConfig config,
                                                std::shared_ptr<EventChannel<WebSocketEvent>> out,
                                                std::shared_ptr<MessageBufferPool> buffers);
  virtual ~WebSocketSession() = default;

  // Each posts its work onto the I/O thread and returns at once (any thread).
  virtual void Start() = 0;
  // False, with nothing queued, when the message would take the bytes waiting to be sent
  // past maxSendQueue (the peer does not take what it is sent): the owner ends the
  // connection then (Fail).
  virtual bool Send(std::string payload, bool binary) = 0;
  virtual void Ping(std::string payload) = 0;
  virtual void Close(std::uint16_t code, std::string reason) = 0;
  // Ends the connection without a handshake and reports the error.
  virtual void Fail(WebSocketError error) = 0;
  // Stops reading from the connection after the read under way (what it brings is still
  // reported), and starts again: a consumer that falls behind lets TCP slow the peer down.
  virtual void PauseReading() = 0;
  virtual void ResumeReading() = 0;
  // The owner is gone: drop the connection without a handshake, report nothing.
  virtual void Abandon() = 0;
};

}  // namespace quill::transport

/*
 * Main-thread half of a WebSocket connection: it checks the arguments and its own state_, then
 * hands the request to a session whose protocol work runs on the I/O thread. Results come back
 * through channel_ as events, and Deliver turns them into state changes and handler calls. state_
 * therefore follows the session with a delay: it becomes Open when the event is delivered, not
 * when the upgrade finishes. The constructor connects nothing; Open() does, and a client that has
 * left Initial never returns to it.
 */
#include "transport/WebSocketClient.h"

#include <stdexcept>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "transport/EventChannel.h"
#include "transport/IoThread.h"
#include "transport/TransportSettings.h"
#include "transport/WebSocketSession.h"

namespace quill::transport {

namespace {

Url ParseWebSocketUrl(const std::string& text) {
  UrlParseResult parsed = ParseUrl(text);
  if (!parsed.url) throw std::invalid_argument(parsed.error);
  if (!parsed.url->webSocket()) {
    throw std::invalid_argument("a WebSocket address starts with \"ws://\" or \"wss://\", not \"" +
                                parsed.url->scheme + "://\"");
  }
  return *parsed.url;
}

// Zero or negative times, zero sizes and an empty CA path count as unset. With connectTimeout 0
// and closeTimeout 2000 ms, the first is taken from the process defaults (10000 ms unless changed)
// and the second stays 2000. The defaults are copied here once, so later changes do not reach this
// client.
WebSocketOptions WithDefaults(WebSocketOptions options) {
  const TransportDefaults defaults = GetTransportDefaults();
  if (options.connectTimeout.count() <= 0) options.connectTimeout = defaults.connectTimeout;
  if (options.closeTimeout.count() <= 0) options.closeTimeout = defaults.closeTimeout;
  if (options.maxMessageSize == 0) options.maxMessageSize = defaults.maxWebSocketMessage;
  if (options.maxSendQueue == 0) options.maxSendQueue = defaults.maxWebSocketSendQueue;
  if (options.extraCaFile.empty()) options.extraCaFile = defaults.extraCaFile;
  return options;
}

}  // namespace

WebSocketClient::WebSocketClient(std::string url, WebSocketOptions options,
                                 engine::MainThreadQueue* queue)
    : url_(std::move(url)),
      options_(WithDefaults(std::move(options))),
      queue_(queue != nullptr ? queue : &engine::World::Current().mainThreadQueue()) {
  WebSocketSessionConfig config;
  // Throws for a bad address before the channel and the session exist, so there is nothing to
  // undo.
  config.url = ParseWebSocketUrl(url_);
  config.connectTimeout = options_.connectTimeout;
  config.closeTimeout = options_.closeTimeout;
  config.maxMessageSize = options_.maxMessageSize;
  config.maxSendQueue = options_.maxSendQueue;
  config.extraCaFile = options_.extraCaFile;
  config.headers = options_.headers;
  io_ = IoThread::Shared();
  channel_ = std::make_shared<EventChannel<WebSocketEvent>>(
      *queue_, [this](WebSocketEvent& event) { Deliver(event); });
  buffers_ = std::make_shared<MessageBufferPool>();
  session_ = WebSocketSession::Make(io_->context(), std::move(config), channel_, buffers_);
}

WebSocketClient::~WebSocketClient() {
  // The channel's callback holds a bare `this`, so it is detached before the members go. Abandon
  // only posts to the I/O thread; the posted handler keeps the session alive, which then ends
  // without a close handshake and without an event.
  channel_->Detach();
  session_->Abandon();
}

void WebSocketClient::Open() {
  if (state_ != WebSocketState::Initial) return;
  state_ = WebSocketState::Connecting;
  session_->Start();
}

void WebSocketClient::Close(std::uint16_t code, std::string_view reason) {
  if (state_ == WebSocketState::Closed || state_ == WebSocketState::Closing) return;
  if (state_ == WebSocketState::Initial) {
    // Never started: nothing to hand-shake, but the owner still hears that it ended.
    state_ = WebSocketState::Closing;
    session_->Start();
  }
  state_ = WebSocketState::Closing;
  // 123 is the 125 bytes a control frame may carry less the 2 bytes of the code.
  session_->Close(code, std::string(reason.substr(0, 123)));
}

bool WebSocketClient::SendText(std::string_view text) {
  if (state_ != WebSocketState::Open) return false;
  return Send(std::string(text), false);
}

bool WebSocketClient::SendBinary(std::span<const std::uint8_t> bytes) {
  if (state_ != WebSocketState::Open) return false;
  return Send(std::string(bytes.begin(), bytes.end()), true);
}

bool WebSocketClient::Send(std::string payload, bool binary) {
  const std::size_t size = payload.size();
  if (session_->Send(std::move(payload), binary)) return true;
  WebSocketError error;
  error.kind = WebSocketErrorKind::SendQueueFull;
  error.message = "the peer does not take what is sent: a message of " + std::to_string(size) +
                  " bytes would take the send queue past its limit of " +
                  std::to_string(options_.maxSendQueue) + " bytes; connection dropped";
  // The session sends this error back as an event, so OnError runs later from Deliver and not
  // inside the caller's SendText or SendBinary.
  session_->Fail(std::move(error));
  return false;
}

void WebSocketClient::PauseReceiving() {
  if (receivingPaused_) return;
  receivingPaused_ = true;
  session_->PauseReading();
}

void WebSocketClient::ResumeReceiving() {
  if (!receivingPaused_) return;
  receivingPaused_ = false;
  session_->ResumeReading();
}

bool WebSocketClient::Ping(std::string_view payload) {
  if (state_ != WebSocketState::Open || payload.size() > 125) return false;
  session_->Ping(std::string(payload));
  return true;
}

// A handler may destroy this client, so each one is called from a copy and nothing of
// `this` is touched after it returns.
void WebSocketClient::Deliver(WebSocketEvent& event) {
  if (auto* message = std::get_if<WebSocketMessage>(&event.body)) {
    const auto data = message->buffer.cdata();
    // Held locally because the handler may destroy the client, and the buffer still has to go back
    // to the pool afterwards. The view passed to the handler points into that buffer, so a handler
    // that needs the data later has to copy it.
    std::shared_ptr<MessageBufferPool> buffers = buffers_;
    if (message->text) {
      const std::string_view text(static_cast<const char*>(data.data()), data.size());
      if (auto handler = OnText) handler(*this, text);
    } else {
      const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data.data()),
                                                data.size());
      if (auto handler = OnBinary) handler(*this, bytes);
    }
    buffers->Give(std::move(message->buffer));
  } else if (std::holds_alternative<WebSocketOpened>(event.body)) {
    if (state_ != WebSocketState::Connecting) return;  // closed meanwhile; Closed follows
    // Set before the handler runs, so that OnOpen can already send.
    state_ = WebSocketState::Open;
    if (auto handler = OnOpen) handler(*this);
  } else if (auto* closed = std::get_if<WebSocketClosed>(&event.body)) {
    // State and channel are settled before the handler, which may destroy the client; code and
    // reason are read from the event, not from the client.
    state_ = WebSocketState::Closed;
    channel_->Detach();
    if (auto handler = OnClosed) handler(*this, closed->code, closed->reason);
  } else if (auto* error = std::get_if<WebSocketError>(&event.body)) {
    state_ = WebSocketState::Closed;
    channel_->Detach();
    if (error->kind == WebSocketErrorKind::MessageTooBig ||
        error->kind == WebSocketErrorKind::SendQueueFull) {
      engine::LogWarning("WebSocket " + url_ + ": " + error->message);
    }
    if (auto handler = OnError) handler(*this, *error);
  }
}

}  // namespace quill::transport

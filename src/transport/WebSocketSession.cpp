/*
 * Runs one client WebSocket connection as a chain of asynchronous steps: resolve, connect, TLS
 * handshake on secure streams, upgrade, then a read loop beside a write queue. The public calls
 * only post work to the I/O context, so the phase, queue and flags are touched by handlers on its
 * one thread and need no lock. Messages sent before the upgrade completes wait in the queue;
 * received ones leave through the event channel. The first outcome, close or error, is pushed once
 * and the socket is shut; handlers that finish later find it already reported.
 */
#include "transport/WebSocketSession.h"

#include <deque>
#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "transport/TlsContext.h"

namespace quill::transport {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

using PlainStream = websocket::stream<beast::tcp_stream>;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// The errno of a failed socket operation; other failures (name look-up, TLS, protocol)
// have none.
int SocketErrno(const error_code& ec) {
  // A refused connect is in the system category and keeps its errno (ECONNREFUSED), while an end
  // of file, which Asio reports in another category, gives 0; an empty error_code gives 0 too.
  return ec.category() == boost::system::system_category() ? ec.value() : 0;
}

std::string Describe(const error_code& ec) {
  std::string text = ec.message();
  if (ec.category() == asio::error::get_ssl_category()) {
    const auto reason = ERR_GET_REASON(static_cast<unsigned long>(ec.value()));
    if (reason == SSL_R_CERTIFICATE_VERIFY_FAILED) text = "certificate verify failed";
  }
  return text;
}

// Handlers capture shared_from_this(), so the session lives until the last pending one has run,
// even after the owner lets go. It must therefore be held by a shared_ptr before Start, as Make
// does.
template <class Stream>
class SessionImpl final : public WebSocketSession,
                          public std::enable_shared_from_this<SessionImpl<Stream>> {
 public:
  SessionImpl(asio::io_context& io, WebSocketSessionConfig config,
              std::shared_ptr<EventChannel<WebSocketEvent>> out,
              std::shared_ptr<asio::ssl::context> tls)
      : io_(io),
        config_(std::move(config)),
        out_(std::move(out)),
        tls_(std::move(tls)),
        resolver_(io),
        deadline_(io),
        ws_(MakeStream(io)) {}

  void Start() override {
    asio::post(io_, [self = this->shared_from_this()] { self->Resolve(); });
  }
  void Send(std::string payload, bool binary) override {
    asio::post(io_, [self = this->shared_from_this(), payload = std::move(payload),
                     binary]() mutable { self->QueueWrite(std::move(payload), binary); });
  }
  void Ping(std::string payload) override {
    asio::post(io_, [self = this->shared_from_this(), payload = std::move(payload)] {
      if (self->phase_ != Phase::Open) return;
      self->ws_.async_ping(websocket::ping_data(payload.data(), payload.size()),
                           [self](error_code) {});
    });
  }
  void Close(std::uint16_t code, std::string reason) override {
    asio::post(io_, [self = this->shared_from_this(), code, reason = std::move(reason)] {
      self->BeginClose(code, reason);
    });
  }
  void Abandon() override {
    asio::post(io_, [self = this->shared_from_this()] {
      // Marking the outcome as reported first keeps the handlers that Drop aborts from pushing a
      // close or error to an owner that is gone.
      self->reported_ = true;
      self->Drop();
    });
  }

 private:
  enum class Phase { Connecting, Open, Closing, Done };

  // Called from the constructor's initializer list, so tls_ must be declared before ws_: members
  // are initialized in declaration order, and the TLS stream reads *tls_.
  Stream MakeStream(asio::io_context& io) {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      return Stream(io, *tls_);
    } else {
      return Stream(io);
    }
  }

  void Resolve() {
    if (phase_ != Phase::Connecting || reported_) return;
    // One timer covers look-up, connect, TLS and upgrade together, so a slow look-up leaves less
    // time for the rest: with 10000 ms, 4000 spent resolving leave 6000.
    deadline_.expires_after(config_.connectTimeout);
    deadline_.async_wait([self = this->shared_from_this()](error_code ec) {
      if (!ec) self->OnDeadline();
    });
    resolver_.async_resolve(
        config_.url.host, std::to_string(config_.url.port),
        [self = this->shared_from_this()](error_code ec, tcp::resolver::results_type results) {
          self->OnResolved(ec, std::move(results));
        });
  }

  // Reports nothing itself. Cancelling the look-up and closing the socket make the pending step
  // fail, and its handler reaches FailConnect, which sees timedOut_ and reports a time-out in
  // place of the abort.
  void OnDeadline() {
    if (phase_ != Phase::Connecting) return;
    timedOut_ = true;
    resolver_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void OnResolved(error_code ec, tcp::resolver::results_type results) {
    if (ec) return FailConnect(ec, WebSocketErrorKind::Connect, "cannot resolve the host");
    beast::get_lowest_layer(ws_).async_connect(
        results, [self = this->shared_from_this()](error_code ec, const tcp::endpoint&) {
          self->OnConnected(ec);
        });
  }

  void OnConnected(error_code ec) {
    if (ec) return FailConnect(ec, WebSocketErrorKind::Connect, "cannot connect");
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      if (!PrepareTlsConnection(ws_.next_layer().native_handle(), config_.url.host)) {
        return FailConnect(error_code(), WebSocketErrorKind::Tls,
                           "the host name cannot be checked against a certificate");
      }
      ws_.next_layer().async_handshake(
          asio::ssl::stream_base::client, [self = this->shared_from_this()](error_code ec) {
            if (ec) return self->FailConnect(ec, WebSocketErrorKind::Tls, "TLS handshake failed");
            self->Upgrade();
          });
    } else {
      Upgrade();
    }
  }

  void Upgrade() {
    ws_.read_message_max(config_.maxMessageSize);
    ws_.auto_fragment(false);
    websocket::stream_base::timeout timeouts =
        websocket::stream_base::timeout::suggested(beast::role_type::client);
    // Beast applies this limit to the closing handshake as well. For the upgrade, deadline_
    // started earlier with the same length, so it is due first and the failure is reported as a
    // time-out.
    timeouts.handshake_timeout = config_.connectTimeout;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [headers = config_.headers](websocket::request_type& request) {
          // set replaces a field of the same name, so of two headers with one name the later value
          // is sent.
          for (const auto& [name, value] : headers) request.set(name, value);
        }));
    ws_.async_handshake(upgradeResponse_, config_.url.HostHeader(), config_.url.target,
                        [self = this->shared_from_this()](error_code ec) { self->OnUpgraded(ec); });
  }

  void OnUpgraded(error_code ec) {
    if (ec) {
      const int status = upgradeResponse_.result_int();
      // A refusal carries the server's status, for example 403, and gets its own kind; after a
      // time-out FailConnect reports instead.
      if (!timedOut_ && ec == websocket::error::upgrade_declined) {
        WebSocketError error;
        error.kind = WebSocketErrorKind::Upgrade;
        error.upgradeStatus = status;
        error.upgradeReason = std::string(upgradeResponse_.reason());
        error.message = "the server refused the WebSocket upgrade with " + std::to_string(status) +
                        " " + error.upgradeReason;
        return Report(std::move(error));
      }
      return FailConnect(ec, WebSocketErrorKind::Network, "WebSocket upgrade failed");
    }
    deadline_.cancel();
    // A Close or Abandon may have ended the session while this completion was queued; it must not
    // open again.
    if (phase_ != Phase::Connecting) return;
    phase_ = Phase::Open;
    out_->Push(WebSocketEvent{WebSocketOpened{}});
    Read();
    if (!writes_.empty()) WriteNext();
    if (closeRequested_) BeginClose(closeCode_, closeReason_);
  }

  void Read() {
    ws_.async_read(readBuffer_, [self = this->shared_from_this()](error_code ec, std::size_t) {
      self->OnRead(ec);
    });
  }

  void OnRead(error_code ec) {
    if (ec) return OnReadFailed(ec);
    const auto data = readBuffer_.cdata();
    const auto* bytes = static_cast<const std::uint8_t*>(data.data());
    if (ws_.got_text()) {
      out_->Push(WebSocketEvent{WebSocketText{std::string(bytes, bytes + data.size())}});
    } else {
      out_->Push(
          WebSocketEvent{WebSocketBinary{std::vector<std::uint8_t>(bytes, bytes + data.size())}});
    }
    // Without this the next message would be appended to the old one: 5 bytes followed by 3 would
    // arrive as 5 and then 8.
    readBuffer_.consume(readBuffer_.size());
    Read();
  }

  void OnReadFailed(error_code ec) {
    if (ec == websocket::error::closed) {
      const auto& reason = ws_.reason();
      // A close frame without a code is reported as 1005, the code RFC 6455 reserves for that case
      // and bars from the wire.
      Report(WebSocketClosed{reason.code == websocket::close_code::none
                                 ? std::uint16_t{1005}
                                 : static_cast<std::uint16_t>(reason.code),
                             std::string(reason.reason.c_str())});
      return;
    }
    if (ec == websocket::error::message_too_big) {
      WebSocketError error;
      error.kind = WebSocketErrorKind::MessageTooBig;
      error.message = "a received message exceeds the limit of " +
                      std::to_string(config_.maxMessageSize) + " bytes; connection closed (1009)";
      Report(std::move(error));
      return;  // Beast has already sent the 1009 close frame and tears the stream down.
    }
    if (phase_ == Phase::Closing && ec == asio::error::operation_aborted) {
      Report(WebSocketClosed{closeCode_, closeReason_});
      return;
    }
    WebSocketError error;
    error.kind = WebSocketErrorKind::Network;
    error.socketErrno = SocketErrno(ec);
    error.message = "connection lost: " + Describe(ec);
    Report(std::move(error));
  }

  void QueueWrite(std::string payload, bool binary) {
    if (phase_ == Phase::Done || phase_ == Phase::Closing) return;
    writes_.push_back(Outgoing{std::move(payload), binary});
    // The front message stays queued while it is written, so a size of 1 means that nothing is in
    // flight. Of two quick sends, the first starts at once and the second, at size 2, waits for
    // OnWritten.
    if (phase_ == Phase::Open && writes_.size() == 1) WriteNext();
  }

  void WriteNext() {
    // Only a reference goes to async_write; push_back on a deque leaves existing elements in
    // place, so later sends do not move this payload.
    Outgoing& next = writes_.front();
    ws_.binary(next.binary);
    ws_.async_write(
        asio::buffer(next.payload),
        [self = this->shared_from_this()](error_code ec, std::size_t) { self->OnWritten(ec); });
  }

  void OnWritten(error_code ec) {
    if (!writes_.empty()) writes_.pop_front();
    if (ec) return;  // the read side reports the failure
    if (pendingClose_ && writes_.empty()) return SendClose();
    if (!writes_.empty() && phase_ == Phase::Open) WriteNext();
  }

  void BeginClose(std::uint16_t code, const std::string& reason) {
    closeCode_ = code;
    // A control frame holds 125 bytes and the code takes 2, which leaves 123 for the reason.
    closeReason_ = reason.substr(0, 123);
    if (phase_ == Phase::Connecting) {
      closeRequested_ = true;
      // There is no peer to shake hands with yet, so the event carries 1006, a code that is never
      // sent, and not the caller's code.
      Report(WebSocketClosed{1006, "closed before the connection opened"});
      return;
    }
    if (phase_ != Phase::Open) return;
    phase_ = Phase::Closing;
    pendingClose_ = true;
    if (writes_.empty()) SendClose();
  }

  void SendClose() {
    pendingClose_ = false;
    ws_.async_close(
        websocket::close_reason(static_cast<websocket::close_code>(closeCode_), closeReason_),
        [self = this->shared_from_this()](error_code ec) {
          // Success reports nothing here: the pending read ends as well, and OnReadFailed reports
          // the close.
          if (ec && ec != asio::error::operation_aborted) {
            WebSocketError error;
            error.socketErrno = SocketErrno(ec);
            error.message = "closing failed: " + Describe(ec);
            self->Report(std::move(error));
          }
        });
  }

  void FailConnect(error_code ec, WebSocketErrorKind kind, const std::string& what) {
    WebSocketError error;
    if (timedOut_) {
      error.kind = WebSocketErrorKind::Timeout;
      error.message = "no connection to " + config_.url.HostHeader() + " within " +
                      std::to_string(config_.connectTimeout.count()) + " ms";
    } else {
      error.kind = kind;
      error.socketErrno = SocketErrno(ec);
      error.message =
          what + " (" + config_.url.HostHeader() + ")" + (ec ? ": " + Describe(ec) : std::string());
    }
    Report(std::move(error));
  }

  // Ends the session with its one outcome. Drop makes pending operations fail, and their handlers
  // come back here; reported_ lets the first body through and discards the rest.
  template <class Body>
  void Report(Body body) {
    if (!reported_) {
      reported_ = true;
      out_->Push(WebSocketEvent{std::move(body)});
    }
    Drop();
  }

  void Drop() {
    phase_ = Phase::Done;
    deadline_.cancel();
    resolver_.cancel();
    writes_.clear();
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  struct Outgoing {
    std::string payload;
    bool binary;
  };

  asio::io_context& io_;
  WebSocketSessionConfig config_;
  std::shared_ptr<EventChannel<WebSocketEvent>> out_;
  std::shared_ptr<asio::ssl::context> tls_;
  tcp::resolver resolver_;
  asio::steady_timer deadline_;
  Stream ws_;
  // async_handshake and async_read fill this and readBuffer_ after the calls have returned, so
  // both are members and not locals.
  websocket::response_type upgradeResponse_;
  beast::flat_buffer readBuffer_;
  std::deque<Outgoing> writes_;
  Phase phase_ = Phase::Connecting;
  bool timedOut_ = false;
  bool reported_ = false;
  bool closeRequested_ = false;
  bool pendingClose_ = false;
  std::uint16_t closeCode_ = 1000;
  std::string closeReason_;
};

}  // namespace

std::shared_ptr<WebSocketSession> WebSocketSession::Make(
    boost::asio::io_context& io, WebSocketSessionConfig config,
    std::shared_ptr<EventChannel<WebSocketEvent>> out) {
  if (config.url.secure()) {
    // The context is made before config is moved into the session, as extraCaFile would otherwise
    // be read from a moved-from object.
    auto tls = MakeTlsClientContext(config.extraCaFile);
    return std::make_shared<SessionImpl<TlsStream>>(io, std::move(config), std::move(out),
                                                    std::move(tls));
  }
  return std::make_shared<SessionImpl<PlainStream>>(io, std::move(config), std::move(out), nullptr);
}

}  // namespace quill::transport

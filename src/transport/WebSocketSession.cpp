/*
 * Runs the WebSocket protocol for one connection on the I/O thread, over plain TCP or TLS. The
 * public methods post their work to the io_context, and the connection then advances through a
 * chain of completion handlers: resolve, connect, TLS handshake if needed, upgrade, then a read
 * loop beside a queue of writes. phase_ guards the steps, and whatever ends the connection goes
 * through Report, which pushes one final event and drops the socket. The only state shared with
 * the owner's thread is the count of queued bytes. Custom teardown operations bound the wait for
 * the peer at the end.
 */
#include "transport/WebSocketSession.h"

#include <array>
#include <atomic>
#include <deque>
#include <stdexcept>

#include <boost/asio/compose.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "transport/AsioErrors.h"
#include "transport/TlsContext.h"

namespace quill::transport {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// Messages from this size on are handed over in the buffer they were read into.
constexpr std::size_t kHandOverFrom = 16 * 1024;

// Sockets bound to the io_context's own executor type (not the type-erased default) and
// without beast::tcp_stream's per-operation timer: the WebSocket stream keeps its own
// time-outs, and the connect deadline is ours, so nothing is lost and every read is cheaper.
// The socket carries the longest wait for the peer's end of the connection once a close
// has been sent (see async_teardown below).
class Socket : public asio::basic_stream_socket<tcp, asio::io_context::executor_type> {
 public:
  using basic_stream_socket::basic_stream_socket;
  std::chrono::milliseconds teardownTimeout{5000};
};
using PlainStream = websocket::stream<Socket>;
using TlsStream = websocket::stream<asio::ssl::stream<Socket>>;

// Beast ends every connection (its own close, the peer's, and one failed for a protocol
// error, after sending close 1002) by waiting for the peer to end the TCP stream (or the TLS
// session), with no time limit: a peer that stops talking held the connection for as long
// as the operating system kept it. These overloads, found by argument-dependent lookup for
// our socket, wait at most the socket's teardown time, then close it; either way the
// teardown succeeds, so the stream reports what ended it (the close or the protocol error).
struct PlainTeardown {
  Socket& socket;
  // Asio moves the whole operation into each asynchronous step, so whatever a pending step or the
  // timer's handler refers to lives on the heap, where its address stays the same.
  std::shared_ptr<asio::steady_timer> timer;
  std::shared_ptr<bool> done;
  std::shared_ptr<std::array<char, 4096>> discard;
  bool reading = false;

  // Called once to start and again after each read. The first call ends our sending side, so the
  // peer sees the end of the stream, and arms the timer; later calls read and discard until a read
  // fails, be it the peer's end of stream or the timer closing the socket.
  template <class Self>
  void operator()(Self& self, error_code ec = {}, std::size_t = 0) {
    if (!reading) {
      reading = true;
      error_code ignored;
      socket.shutdown(Socket::shutdown_send, ignored);
      Arm(timer, done, socket);
      socket.async_read_some(asio::buffer(*discard), std::move(self));
      return;
    }
    if (!ec) {  // what the peer still sends is dropped until its end of the stream
      socket.async_read_some(asio::buffer(*discard), std::move(self));
      return;
    }
    Finish(timer, done, socket);
    self.complete(error_code());
  }

  static void Arm(const std::shared_ptr<asio::steady_timer>& timer,
                  const std::shared_ptr<bool>& done, Socket& socket) {
    timer->expires_after(socket.teardownTimeout);
    // The handler shares `done` but holds the socket by reference, so it must look at `done`
    // before it touches the socket.
    timer->async_wait([done, &socket](error_code ec) {
      if (ec || *done) return;
      error_code ignored;
      socket.close(ignored);  // the pending read or shutdown ends with it
    });
  }
  // `done` is set as well as cancelling the timer: when the timer has already expired, its handler
  // may be queued with a success code that cancel() can no longer change, and only the flag stops
  // it.
  static void Finish(const std::shared_ptr<asio::steady_timer>& timer,
                     const std::shared_ptr<bool>& done, Socket& socket) {
    *done = true;
    timer->cancel();
    error_code ignored;
    socket.close(ignored);
  }
};

// The TLS counterpart: async_shutdown sends our close_notify and waits for the peer's. The same
// timer closes the TCP socket underneath, which makes a stuck shutdown complete; its error is
// ignored, as many peers end the TCP stream without a close_notify.
struct TlsTeardown {
  asio::ssl::stream<Socket>& stream;
  std::shared_ptr<asio::steady_timer> timer;
  std::shared_ptr<bool> done;
  bool shuttingDown = false;

  template <class Self>
  void operator()(Self& self, error_code = {}) {
    if (!shuttingDown) {
      shuttingDown = true;
      PlainTeardown::Arm(timer, done, stream.next_layer());
      stream.async_shutdown(std::move(self));
      return;
    }
    PlainTeardown::Finish(timer, done, stream.next_layer());
    self.complete(error_code());
  }
};

template <class Handler>
void async_teardown(beast::role_type, Socket& socket, Handler&& handler) {
  asio::async_compose<Handler, void(error_code)>(
      PlainTeardown{socket, std::make_shared<asio::steady_timer>(socket.get_executor()),
                    std::make_shared<bool>(false), std::make_shared<std::array<char, 4096>>()},
      handler, socket);
}

// The stream class belongs to Asio, but argument-dependent lookup also searches the namespace of
// its template argument Socket, so this overload has to stay in the same namespace as Socket.
template <class Handler>
void async_teardown(beast::role_type, asio::ssl::stream<Socket>& stream, Handler&& handler) {
  asio::async_compose<Handler, void(error_code)>(
      TlsTeardown{stream, std::make_shared<asio::steady_timer>(stream.get_executor()),
                  std::make_shared<bool>(false)},
      handler, stream);
}

// Pending handlers capture `self`, so the session outlives its owner's pointer until the last of
// them has run. Apart from queuedBytes_ and the unchanging config_, the members are used on the
// I/O thread only once the session is built, which is why they need no lock.
template <class Stream>
class SessionImpl final : public WebSocketSession,
                          public std::enable_shared_from_this<SessionImpl<Stream>> {
 public:
  SessionImpl(asio::io_context& io, WebSocketSessionConfig config,
              std::shared_ptr<EventChannel<WebSocketEvent>> out,
              std::shared_ptr<MessageBufferPool> buffers, std::shared_ptr<asio::ssl::context> tls)
      : io_(io),
        config_(std::move(config)),
        out_(std::move(out)),
        buffers_(std::move(buffers)),
        tls_(std::move(tls)),
        resolver_(io),
        deadline_(io),
        ws_(MakeStream(io)) {
    beast::get_lowest_layer(ws_).teardownTimeout = config_.closeTimeout;
  }

  void Start() override {
    asio::post(io_, [self = this->shared_from_this()] { self->Resolve(); });
  }
  bool Send(std::string payload, bool binary) override {
    // Counted here, on the owner's thread, so that a burst of sends is bounded before any
    // of it reaches the I/O thread; given back as each message is written or dropped.
    const std::size_t size = payload.size();
    // The limit counts what waits already, and an empty queue takes any size. With a limit of 100,
    // a 150-byte message passes at 0 queued; at 60 queued, 40 more bytes pass and 41 are refused.
    // When the I/O thread changes the count in between, the exchange fails, reloads `queued`, and
    // the check is made again.
    std::size_t queued = queuedBytes_.load();
    do {
      if (queued + size > config_.maxSendQueue && queued > 0) return false;
    } while (!queuedBytes_.compare_exchange_weak(queued, queued + size));
    asio::post(io_, [self = this->shared_from_this(), payload = std::move(payload),
                     binary]() mutable { self->QueueWrite(std::move(payload), binary); });
    return true;
  }
  void Fail(WebSocketError error) override {
    asio::post(io_, [self = this->shared_from_this(), error = std::move(error)]() mutable {
      self->Report(std::move(error));
    });
  }
  void PauseReading() override {
    asio::post(io_, [self = this->shared_from_this()] { self->readPaused_ = true; });
  }
  // A pause followed quickly by a resume can find the earlier read still pending. Starting another
  // would break Beast's rule of one read at a time, so it is left to OnRead to carry on the loop.
  void ResumeReading() override {
    asio::post(io_, [self = this->shared_from_this()] {
      self->readPaused_ = false;
      if (self->phase_ == Phase::Open && !self->reading_) self->Read();
    });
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
      // Set before Drop, so that the handlers of the cancelled operations find the end already
      // reported and push nothing to an owner that has gone.
      self->reported_ = true;
      self->Drop();
    });
  }

 private:
  // Moves forward only. Connecting can go straight to Done on a failure, and Drop is the one place
  // that sets Done.
  enum class Phase { Connecting, Open, Closing, Done };

  // Called from the constructor's initializer list: tls_ has to stay declared before ws_, or it
  // would still be unset when it is dereferenced here.
  Stream MakeStream(asio::io_context& io) {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      return Stream(io.get_executor(), *tls_);
    } else {
      return Stream(io.get_executor());
    }
  }

  void Resolve() {
    if (phase_ != Phase::Connecting || reported_) return;
    // One deadline covers name lookup, TCP, TLS and upgrade together. With 10000 ms, a lookup of
    // 4000 and a TCP connect of 3000 leave 3000 for the rest.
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

  // Reports nothing itself. Cancelling the lookup and closing the socket make the pending step
  // fail, and FailConnect turns that failure into a Timeout because timedOut_ is set. The phase
  // check covers a timer that expired just as the connection opened or ended.
  void OnDeadline() {
    if (phase_ != Phase::Connecting) return;
    timedOut_ = true;
    resolver_.cancel();
    error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  void OnResolved(error_code ec, tcp::resolver::results_type results) {
    if (ec) return FailConnect(ec, WebSocketErrorKind::Connect, "cannot resolve the host");
    // Tries the resolved addresses in turn until one accepts; an error here means that none did.
    asio::async_connect(beast::get_lowest_layer(ws_), results,
                        [self = this->shared_from_this()](error_code ec, const tcp::endpoint&) {
                          self->OnConnected(ec);
                        });
  }

  void OnConnected(error_code ec) {
    if (ec) return FailConnect(ec, WebSocketErrorKind::Connect, "cannot connect");
    error_code ignored;
    // Small messages go out at once instead of waiting to be merged with later ones. A failure
    // costs latency only, so it is ignored.
    beast::get_lowest_layer(ws_).set_option(tcp::no_delay(true), ignored);
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      // Has to come before the handshake, because SNI travels in the client's first TLS message.
      // The empty error code leaves the reason out of the error text.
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
    // A message goes out as a single frame, whatever its size.
    ws_.auto_fragment(false);
    websocket::stream_base::timeout timeouts =
        websocket::stream_base::timeout::suggested(beast::role_type::client);
    // deadline_ has been running since the lookup began, so with the same length it runs out
    // before this one and the failure is reported as a Timeout.
    timeouts.handshake_timeout = config_.connectTimeout;
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [headers = config_.headers](websocket::request_type& request) {
          for (const auto& [name, value] : headers) request.set(name, value);
        }));
    ws_.async_handshake(upgradeResponse_, config_.url.HostHeader(), config_.url.target,
                        [self = this->shared_from_this()](error_code ec) { self->OnUpgraded(ec); });
  }

  void OnUpgraded(error_code ec) {
    if (ec) {
      const int status = upgradeResponse_.result_int();
      // The server answered, but not with 101. A 403 gives upgradeStatus 403 and the text "...
      // with 403 Forbidden", if that is the reason sent. After a time-out the answer no longer
      // matters and FailConnect reports instead.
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
    // The upgrade may have succeeded just before a Drop, with this handler already queued; the
    // owner has then been told of the end and must not hear of an opening.
    if (phase_ != Phase::Connecting) return;
    phase_ = Phase::Open;
    // From now on the handshake time-out bounds the closing handshake.
    websocket::stream_base::timeout timeouts;
    ws_.get_option(timeouts);
    timeouts.handshake_timeout = config_.closeTimeout;
    ws_.set_option(timeouts);
    // Pushed before the first read starts, so that the opening precedes any message in the
    // channel.
    out_->Push(WebSocketEvent{WebSocketOpened{}});
    Read();
    if (!writes_.empty()) WriteNext();
    if (closeRequested_) BeginClose(closeCode_, closeReason_);
  }

  // Starts one read, whose handler calls Read again, so a single call keeps the loop going until a
  // pause or an error. While paused reading_ stays false, which tells ResumeReading and SendClose
  // that no read is pending.
  void Read() {
    if (readPaused_) return;
    reading_ = true;
    ws_.async_read(readBuffer_, [self = this->shared_from_this()](error_code ec, std::size_t) {
      self->OnRead(ec);
    });
  }

  void OnRead(error_code ec) {
    reading_ = false;
    if (ec) return OnReadFailed(ec);
    const std::size_t size = readBuffer_.size();
    // A message of 16383 bytes is copied and the read buffer kept; one of 16384 takes the read
    // buffer with it. In both cases got_text() is asked before the next read, which would
    // overwrite the answer.
    if (size < kHandOverFrom) {
      // Small: a copy costs less than a read buffer per message.
      boost::beast::flat_buffer message = buffers_->Take(size);
      message.commit(asio::buffer_copy(message.prepare(size), readBuffer_.data()));
      readBuffer_.consume(size);
      out_->Push(WebSocketEvent{WebSocketMessage{std::move(message), ws_.got_text()}});
    } else {
      // Large: the read buffer goes with the message; the next is read into a returned one.
      out_->Push(WebSocketEvent{WebSocketMessage{std::move(readBuffer_), ws_.got_text()}});
      readBuffer_ = buffers_->Take(size);
    }
    Read();
  }

  void OnReadFailed(error_code ec) {
    if (ec == websocket::error::closed) {
      // A close frame may come without a code; 1005 is the code the protocol reserves for
      // reporting that.
      const auto& reason = ws_.reason();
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
    if (phase_ == Phase::Closing) {  // ours: the owner hears OnClosed, whatever came back
      // An aborted read counts as the end of our own close and gives back our code and reason;
      // another failure, such as a reset by the peer, gives 1006.
      if (ec == asio::error::operation_aborted)
        Report(WebSocketClosed{closeCode_, closeReason_});
      else
        Report(WebSocketClosed{1006, "the peer did not finish the close: " + DescribeError(ec)});
      return;
    }
    WebSocketError error;
    error.kind = WebSocketErrorKind::Network;
    error.socketErrno = SocketErrno(ec);
    error.message = "connection lost: " + DescribeError(ec);
    Report(std::move(error));
  }

  // Send has already counted these bytes, so a message that arrives after the end or during a
  // close has to give them back. A queue size of 1 after the push means that no write was under
  // way; with more, OnWritten starts the next, since Beast allows one write at a time.
  void QueueWrite(std::string payload, bool binary) {
    if (phase_ == Phase::Done || phase_ == Phase::Closing) {
      queuedBytes_ -= payload.size();
      return;
    }
    writes_.push_back(Outgoing{std::move(payload), binary});
    if (phase_ == Phase::Open && writes_.size() == 1) WriteNext();
  }

  void WriteNext() {
    // The payload is written from its place in the queue. A deque keeps references to its elements
    // valid when more are pushed at the back, which a vector would not.
    Outgoing& next = writes_.front();
    ws_.binary(next.binary);
    ws_.async_write(
        asio::buffer(next.payload),
        [self = this->shared_from_this()](error_code ec, std::size_t) { self->OnWritten(ec); });
  }

  void OnWritten(error_code ec) {
    // Drop may have emptied the queue and given its bytes back while this write was pending;
    // subtracting again would wrap the unsigned count. Until this point the message being written
    // still counts against the limit.
    if (!writes_.empty()) {
      queuedBytes_ -= writes_.front().payload.size();
      writes_.pop_front();
    }
    if (ec) return;  // the read side reports the failure
    if (pendingClose_ && writes_.empty()) return SendClose();
    if (!writes_.empty() && phase_ == Phase::Open) WriteNext();
  }

  void BeginClose(std::uint16_t code, const std::string& reason) {
    closeCode_ = code;
    closeReason_ = reason.substr(0, 123);
    // There is no WebSocket to close yet, so the attempt is dropped at once and the caller's code
    // is not used: the owner hears 1006.
    if (phase_ == Phase::Connecting) {
      closeRequested_ = true;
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
          // A read under way sees the end and reports it; without one (reading paused) the
          // close does. Either way the owner, who closed, hears OnClosed.
          if (self->reading_ || ec == asio::error::operation_aborted) return;
          if (ec) {
            self->Report(
                WebSocketClosed{1006, "the peer did not finish the close: " + DescribeError(ec)});
            return;
          }
          const auto& reason = self->ws_.reason();
          self->Report(WebSocketClosed{reason.code == websocket::close_code::none
                                           ? self->closeCode_
                                           : static_cast<std::uint16_t>(reason.code),
                                       std::string(reason.reason.c_str())});
        });
  }

  // Shared end of the connecting steps. Once the deadline has passed, `ec` only says that the
  // operation was aborted, so timedOut_ takes precedence over the kind and text of the step that
  // failed.
  void FailConnect(error_code ec, WebSocketErrorKind kind, const std::string& what) {
    WebSocketError error;
    if (timedOut_) {
      error.kind = WebSocketErrorKind::Timeout;
      error.message = "no connection to " + config_.url.HostHeader() + " within " +
                      std::to_string(config_.connectTimeout.count()) + " ms";
    } else {
      error.kind = kind;
      error.socketErrno = SocketErrno(ec);
      error.message = what + " (" + config_.url.HostHeader() + ")" +
                      (ec ? ": " + DescribeError(ec) : std::string());
    }
    Report(std::move(error));
  }

  // Several handlers can fail for one cause, for example a read and a write on a lost connection.
  // The first to arrive supplies the final event and the others only repeat the Drop.
  template <class Body>
  void Report(Body body) {
    if (!reported_) {
      reported_ = true;
      out_->Push(WebSocketEvent{std::move(body)});
    }
    Drop();
  }

  // Ends the connection without a handshake. Pending operations complete with an error afterwards
  // and find Done and an empty queue. Socket errors are ignored because the socket may never have
  // been opened or may be closed already.
  void Drop() {
    phase_ = Phase::Done;
    deadline_.cancel();
    resolver_.cancel();
    for (const Outgoing& dropped : writes_) queuedBytes_ -= dropped.payload.size();
    writes_.clear();
    error_code ignored;
    beast::get_lowest_layer(ws_).shutdown(Socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close(ignored);
  }

  struct Outgoing {
    std::string payload;
    bool binary;
  };

  asio::io_context& io_;
  WebSocketSessionConfig config_;
  std::shared_ptr<EventChannel<WebSocketEvent>> out_;
  std::shared_ptr<MessageBufferPool> buffers_;
  std::shared_ptr<asio::ssl::context> tls_;
  tcp::resolver resolver_;
  asio::steady_timer deadline_;
  Stream ws_;
  // A member because async_handshake fills it in after Upgrade has returned, and OnUpgraded reads
  // the status from it.
  websocket::response_type upgradeResponse_;
  beast::flat_buffer readBuffer_;
  std::deque<Outgoing> writes_;
  std::atomic<std::size_t> queuedBytes_{0};  // of the messages accepted and not yet written
  bool readPaused_ = false;
  bool reading_ = false;
  Phase phase_ = Phase::Connecting;
  bool timedOut_ = false;
  bool reported_ = false;
  bool closeRequested_ = false;
  bool pendingClose_ = false;
  std::uint16_t closeCode_ = 1000;
  std::string closeReason_;
};

}  // namespace

// Picks the stream type from the scheme. The TLS context is made here, on the caller's thread, so
// an unreadable CA file throws out of the WebSocketClient constructor instead of arriving as an
// event. `config` is read before it is moved into the session.
std::shared_ptr<WebSocketSession> WebSocketSession::Make(
    boost::asio::io_context& io, WebSocketSessionConfig config,
    std::shared_ptr<EventChannel<WebSocketEvent>> out, std::shared_ptr<MessageBufferPool> buffers) {
  if (config.url.secure()) {
    auto tls = MakeTlsClientContext(config.extraCaFile);
    return std::make_shared<SessionImpl<TlsStream>>(io, std::move(config), std::move(out),
                                                    std::move(buffers), std::move(tls));
  }
  return std::make_shared<SessionImpl<PlainStream>>(io, std::move(config), std::move(out),
                                                    std::move(buffers), nullptr);
}

}  // namespace quill::transport

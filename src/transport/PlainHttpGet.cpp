/*
 * Performs one blocking GET by queueing each asynchronous step on a private io_context and running
 * that context until the step has finished. The order is fixed: parse the URL, build the TLS
 * context if needed, resolve, connect, shake hands, then write the request and read the answer.
 * Handlers only record their result in locals of the waiting function, which turns an error into a
 * failed result and goes no further. Plain and TLS connections share the same code, because
 * time-outs are set on the TCP stream underneath either of them.
 */
#include "transport/PlainHttpGet.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>

#include "transport/HttpResponse.h"
#include "transport/TlsContext.h"
#include "transport/TransportSettings.h"
#include "transport/Url.h"

namespace quill::transport {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// Only operating system errors have a number that means something as an errno. TLS and Beast codes
// belong to other categories, so their values would mislead and 0 is reported instead.
int SocketErrno(const error_code& ec) {
  return ec.category() == boost::system::system_category() ? ec.value() : 0;
}

PlainHttpResult Failure(const std::string& what, const error_code& ec = {}) {
  PlainHttpResult result;
  result.error = ec ? what + ": " + ec.message() : what;
  result.socketErrno = SocketErrno(ec);
  return result;
}

// `stream` carries the HTTP bytes and `lowest` is the TCP stream that owns the deadline. Under TLS
// they are two layers of one connection; for plain HTTP both name the same object.
template <class Stream>
PlainHttpResult Exchange(asio::io_context& io, Stream& stream, beast::tcp_stream& lowest,
                         const Url& url, std::chrono::milliseconds timeout,
                         const TransportDefaults& limits) {
  http::request<http::empty_body> request(http::verb::get, url.target, 11);
  request.set(http::field::host, url.HostHeader());
  request.set(http::field::user_agent, "quill");
  request.set(http::field::accept, "*/*");
  beast::flat_buffer buffer;
  http::response_parser<http::vector_body<std::uint8_t>> parser;
  parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
  parser.body_limit(limits.maxMemoryBody);
  error_code ec;
  bool wrote = false;
  // One deadline covers the write and the read together. It is not renewed as data arrives, so a
  // slow but steady body can still run into it.
  lowest.expires_after(timeout.count() > 0 ? timeout : limits.stallTimeout);
  // The previous run() ended for lack of work and left the context stopped. Without restart() the
  // next run() would return immediately and no handler would be called.
  io.restart();
  http::async_write(stream, request, [&](error_code writeError, std::size_t) {
    ec = writeError;
    wrote = true;
    if (ec) return;
    // The read is started from the write's handler, so run() still has work and returns only when
    // both are over. That also keeps the locals captured by reference alive for as long as they
    // are used.
    http::async_read(stream, buffer, parser,
                     [&](error_code readError, std::size_t) { ec = readError; });
  });
  io.run();
  // Separates no usable answer from a broken one: a reset before the headers are complete ends
  // here, the same reset halfway through the body ends at the last check below. An exceeded header
  // limit also comes before the headers are complete, so it is let through to get its own message.
  if (!wrote || (ec && !parser.is_header_done() && ec != http::error::header_limit)) {
    if (ec == beast::error::timeout) return Failure("timed out waiting for " + url.HostHeader());
    return Failure("no answer from " + url.HostHeader(), ec);
  }
  if (ec == http::error::body_limit) {
    return Failure("the response body exceeds the limit of " +
                   std::to_string(limits.maxMemoryBody) + " bytes");
  }
  if (ec == http::error::header_limit) {
    return Failure("the response headers exceed the limit of " +
                   std::to_string(limits.maxHeaderBytes) + " bytes");
  }
  if (ec == beast::error::timeout) return Failure("timed out reading from " + url.HostHeader());
  if (ec) return Failure("reading the response failed", ec);
  auto response = parser.release();
  PlainHttpResult result;
  result.ok = true;
  result.statusCode = response.result_int();
  result.statusMessage = std::string(response.reason());
  // A status line may leave the reason out, so an empty one is filled in from the status code.
  if (result.statusMessage.empty()) {
    result.statusMessage = std::string(StandardReasonPhrase(result.statusCode));
  }
  result.body = std::move(response.body());
  return result;
}

}  // namespace

// Beast's synchronous calls ignore tcp_stream's time-outs, so every step runs
// asynchronously on a private io_context driven right here; for the caller it is one
// blocking call.
PlainHttpResult PlainHttpGet(const std::string& text, std::chrono::milliseconds timeout) {
  const UrlParseResult parsed = ParseUrl(text);
  if (!parsed.url) return Failure(parsed.error);
  if (parsed.url->webSocket()) {
    return Failure("an HTTP address starts with \"http://\" or \"https://\"");
  }
  const Url& url = *parsed.url;
  // One copy serves the whole call, so a change of settings meanwhile cannot mix old and new
  // limits.
  const TransportDefaults limits = GetTransportDefaults();

  asio::io_context io;
  std::optional<beast::ssl_stream<beast::tcp_stream>> tls;
  std::shared_ptr<asio::ssl::context> tlsContext;
  beast::tcp_stream plain(io);
  // Building the context throws when the extra CA file cannot be read; the caller gets that as a
  // failed result like any other.
  try {
    if (url.secure()) {
      tlsContext = MakeTlsClientContext(limits.extraCaFile);
      tls.emplace(io, *tlsContext);
    }
  } catch (const std::exception& e) {
    return Failure(e.what());
  }
  beast::tcp_stream& lowest = tls ? beast::get_lowest_layer(*tls) : plain;

  tcp::resolver resolver(io);
  error_code ec;
  const auto endpoints = resolver.resolve(url.host, std::to_string(url.port), ec);
  if (ec) return Failure("cannot resolve " + url.host, ec);
  lowest.expires_after(timeout.count() > 0 ? timeout : limits.connectTimeout);
  bool done = false;
  lowest.async_connect(endpoints, [&](error_code connectError, const tcp::endpoint&) {
    ec = connectError;
    done = true;
  });
  io.run();
  if (!done || ec) return Failure("cannot connect to " + url.HostHeader(), ec);

  if (tls) {
    // This must come before the handshake: the server name goes out in its first message, and the
    // expected identity is compared while the certificate is verified.
    if (!PrepareTlsConnection(tls->native_handle(), url.host)) {
      return Failure("the host name cannot be checked against a certificate");
    }
    io.restart();
    // No new deadline is set here, so the handshake has to fit into what the connect left of its
    // own.
    tls->async_handshake(asio::ssl::stream_base::client,
                         [&](error_code handshakeError) { ec = handshakeError; });
    io.run();
    if (ec) return Failure("TLS handshake with " + url.HostHeader() + " failed", ec);
  }
  if (tls) return Exchange(io, *tls, lowest, url, timeout, limits);
  return Exchange(io, lowest, lowest, url, timeout, limits);
}

}  // namespace quill::transport

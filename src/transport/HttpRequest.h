#pragma once
// One HTTP request of the platform's client (libcurl): GET or POST with headers and a body,
// the whole body in memory or streamed in fragments of a chosen size, progress, abort,
// redirects, HTTPS verified against the system's trust store plus the extra CA file of the
// settings, connect and stall time-outs and a per-request time-out. Connections to one
// host are kept and reused across requests.
//
//   auto request = std::make_unique<HttpRequest>("http://127.0.0.1:8080/a.txt");
//   request->OnFinished = [](HttpRequest& r, HttpResponse* response) { ... };
//   request->Send();
//
// Threads: every member is main-thread only. Transfers run on the client's one worker
// thread; progress and completions reach the callbacks on the main thread, in order, at
// the first step of a frame (the World's MainThreadQueue drain). OnFinished runs once with
// the response, or once with null when the request failed, timed out or was aborted (see
// state() and error()); in streaming mode it runs once per batch of fragments and the last
// call has isStreamingFinished. After the destructor nothing is delivered, and a callback
// may destroy its request.

#include <any>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "transport/HttpResponse.h"

namespace quill::engine {
class MainThreadQueue;
}

namespace quill::transport {

class HttpEngine;
struct HttpEvent;
template <class Event>
class EventChannel;

enum class HttpMethod { Get, Post, Put, Delete, Head };

enum class HttpRequestState { Initial, Queued, Processing, Finished, Error, Aborted, TimedOut };

struct HttpError {
  std::string message;
  // The POSIX errno of the failing socket operation (ECONNREFUSED, ECONNRESET, ...), 0 when
  // the failure was not a socket error.
  int socketErrno = 0;
  // libcurl's result code, for logs (0 for failures of our own, such as a bad URL).
  int curlCode = 0;
};

class HttpRequest {
 public:
  using FinishedCallback = std::function<void(HttpRequest&, HttpResponse*)>;
  using ProgressCallback =
      std::function<void(HttpRequest&, std::uint64_t received, std::uint64_t total)>;

  // Events go to `queue` (the current World's when null).
  explicit HttpRequest(std::string url, HttpMethod method = HttpMethod::Get,
                       FinishedCallback onFinished = {}, engine::MainThreadQueue* queue = nullptr);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  FinishedCallback OnFinished;
  // Bytes received so far and the announced length (0 when the server gave none).
  ProgressCallback OnProgress;
  // Whatever the owner wants to keep with the request.
  std::any Tag;

  void SetHeader(std::string name, std::string value);
  void SetBody(std::string_view body);
  void SetBody(std::span<const std::uint8_t> body);
  // Streaming mode: the body arrives in fragments of `fragmentSize` bytes (the last may be
  // shorter) instead of in memory; not bounded by the in-memory body limit.
  void UseStreaming(std::size_t fragmentSize);
  // Asks the server and any cache on the way for a fresh answer. Also on for every request
  // while the process-wide response cache is switched off.
  void DisableCache(bool disable = true) { disableCache_ = disable; }
  // The whole request, connecting included, must end within this (0: no limit beyond the
  // connect and stall time-outs of the settings).
  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

  // Starts the transfer (once; later calls are ignored). A malformed URL or an unsupported
  // scheme fails the request with a clear error, reported like any other.
  void Send();
  // Ends a queued or running transfer; OnFinished(null) follows with state Aborted.
  void Abort();

  HttpRequestState state() const noexcept { return state_; }
  bool IsRunning() const noexcept {
    return state_ == HttpRequestState::Queued || state_ == HttpRequestState::Processing;
  }
  const std::optional<HttpError>& error() const noexcept { return error_; }
  const std::string& url() const noexcept { return url_; }
  HttpMethod method() const noexcept { return method_; }

 private:
  void Deliver(HttpEvent& event);
  void DeliverEnd(HttpEvent& event);

  std::string url_;
  HttpMethod method_;
  engine::MainThreadQueue* queue_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string body_;
  std::size_t fragmentSize_ = 0;
  bool disableCache_ = false;
  std::chrono::milliseconds timeout_{0};

  HttpRequestState state_ = HttpRequestState::Initial;
  std::optional<HttpError> error_;
  std::uint64_t transferId_ = 0;
  std::shared_ptr<HttpEngine> engine_;
  std::shared_ptr<EventChannel<HttpEvent>> channel_;
};

}  // namespace quill::transport

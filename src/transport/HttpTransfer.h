#pragma once
// One transfer on the HTTP worker thread: a libcurl easy handle, its callbacks, and the
// events it hands to its owner's sink. Only the worker thread touches it.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "transport/HttpRequest.h"
#include "transport/HttpResponse.h"
#include "transport/TransportSettings.h"

namespace quill::transport {

struct HttpEvent {
  enum class Kind { Started, Progress, Body, End };
  explicit HttpEvent(Kind k = Kind::End) : kind(k) {}
  Kind kind;
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  // Body: a batch of fragments (streaming). End: the whole response, when there is one.
  bool hasResponse = false;
  HttpResponse response;
  HttpRequestState endState = HttpRequestState::Finished;
  HttpError error;
};

struct HttpTransferSpec {
  std::string url;  // already checked by ParseUrl
  HttpMethod method = HttpMethod::Get;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::size_t fragmentSize = 0;  // 0: the body in memory
  bool noCache = false;
  std::chrono::milliseconds timeout{0};
  TransportDefaults limits;
};

class HttpTransfer {
 public:
  using Sink = std::function<void(HttpEvent&&)>;

  HttpTransfer(std::uint64_t id, HttpTransferSpec spec, Sink sink);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  std::uint64_t id() const noexcept { return id_; }
  CURL* easy() const noexcept { return easy_; }
  // libcurl is done with it: report the outcome.
  void Complete(CURLcode result);
  // The owner asked for the end: report Aborted.
  void ReportAborted();

 private:
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  std::size_t TakeHeader(std::string_view line);
  std::size_t TakeBody(const char* data, std::size_t size);
  void Configure();
  void ReportProgress(bool force);
  void FlushFragment();
  bool Streaming() const noexcept { return spec_.fragmentSize > 0 && response_.IsSuccess(); }

  std::uint64_t id_;
  HttpTransferSpec spec_;
  Sink sink_;
  CURL* easy_;
  curl_slist* headerList_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};

  HttpResponse response_;
  std::size_t headerBytes_ = 0;
  bool started_ = false;
  std::vector<std::uint8_t> fragment_;
  std::uint64_t received_ = 0;
  std::uint64_t total_ = 0;
  std::uint64_t progressSent_ = 0;
  std::string ownFailure_;  // why one of our callbacks stopped the transfer
};

}  // namespace quill::transport

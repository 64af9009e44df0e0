#pragma once
// A GET that blocks its caller until the answer is in, for the few places that hold the
// main thread on purpose. It runs on the HTTP client's worker thread like every other
// request (same verification, CA setting, limits and connection pool); only the waiting
// differs. Nothing is delivered through the frame loop.

#include <chrono>
#include <optional>
#include <string>

#include "transport/HttpRequest.h"
#include "transport/HttpResponse.h"

namespace quill::transport {

struct HttpBlockingResult {
  HttpRequestState state = HttpRequestState::Error;  // Finished, Error or TimedOut
  std::optional<HttpResponse> response;              // set when Finished
  HttpError error;                                   // set otherwise
};

HttpBlockingResult HttpGetBlocking(const std::string& url, std::chrono::milliseconds timeout);

}  // namespace quill::transport

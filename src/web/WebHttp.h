#pragma once
// The web service client's view of the HTTP client: one request, one answer, delivered on
// the main thread. The client owns a sender, so a test or a tool can put one in front of it.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quill::web {

struct WebHttpCall {
  std::string url;
  bool post = false;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds timeout{0};  // 0: the transport's own limits only
};

struct WebHttpAnswer {
  // True when a response arrived (of any status).
  bool arrived = false;
  long status = 0;
  std::string body;
  std::string error;  // why nothing arrived
};

using WebHttpDone = std::function<void(WebHttpAnswer)>;
using WebHttpSend = std::function<void(const WebHttpCall&, WebHttpDone)>;

// The platform's HTTP client (the transport layer).
WebHttpSend TransportHttpSend();

}  // namespace quill::web

#pragma once
// A second HTTP stack, independent of the libcurl client: one GET over Beast, run to the
// end on the calling thread (http and https, same verification and CA setting, the
// connect time-out and the body and header limits of the settings; redirects are not
// followed). It stands for the platform's own stack behind the text requests that bypass
// the client, and is meant for worker threads.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quill::transport {

struct PlainHttpResult {
  bool ok = false;  // a response arrived (whatever its status)
  int statusCode = 0;
  std::string statusMessage;
  std::vector<std::uint8_t> body;
  std::string error;  // set when !ok
  int socketErrno = 0;
};

// `timeout` bounds the whole exchange (0: the connect time-out for connecting plus the
// stall time-out for the rest).
PlainHttpResult PlainHttpGet(const std::string& url, std::chrono::milliseconds timeout);

}  // namespace quill::transport

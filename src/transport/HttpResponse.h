#pragma once
// What an HTTP request brought back. In streaming mode the body comes in `fragments`, only
// those received since the previous report; otherwise it is all in `data`.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::transport {

struct HttpResponse {
  int statusCode = 0;
  // The reason phrase of the final status line ("Not Found"); the standard phrase when the
  // server sent none.
  std::string statusMessage;
  // The final response's headers, names as the server spelled them.
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> data;
  std::vector<std::vector<std::uint8_t>> fragments;
  bool isStreamed = false;
  // Streaming mode: this report is the last one; the body is complete.
  bool isStreamingFinished = false;
  // Connections the transfer had to open (0 when it reused one), for diagnostics.
  long connectionsOpened = 0;

  bool IsSuccess() const noexcept { return statusCode >= 200 && statusCode < 300; }
  // The first header of that name, compared without regard to case; empty when absent.
  std::string Header(std::string_view name) const;
};

// The standard reason phrase of a status code ("" for codes it does not know).
std::string_view StandardReasonPhrase(int statusCode);

}  // namespace quill::transport

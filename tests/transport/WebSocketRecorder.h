/*
 * Collects what a WebSocketClient reports into plain fields a test can compare. Attach sets the
 * client's five callbacks; each adds its name to `events` and, where it carries data, stores that
 * in a field of its own. Either ending, closed or error, sets `ended`, which waiting tests poll.
 * The callbacks hold the recorder's address, so it must not move or go while they can still run.
 */
#pragma once
// What a WebSocket client reported, in order, for the transport tests.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "transport/WebSocketClient.h"

namespace quill::test {

// Byte i is i % 251, as the test servers send it.
inline std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // 251 is prime, so the pattern drifts against power-of-two blocks: byte 250 is 250, byte 251 is
  // 0 and byte 256 is 5. A lost or swapped 256-byte block therefore shows.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

struct Recorder {
  std::vector<std::string> events;
  std::vector<std::vector<std::uint8_t>> binaries;
  std::vector<std::string> texts;
  transport::WebSocketError error;
  // Stays 0 when the connection ends with an error.
  std::uint16_t closeCode = 0;
  std::string closeReason;
  bool ended = false;

  void Attach(transport::WebSocketClient& client) {
    client.OnOpen = [this](transport::WebSocketClient&) { events.push_back("open"); };
    client.OnText = [this](transport::WebSocketClient&, std::string_view text) {
      events.push_back("text");
      // Copies the text, since the view need not stay valid after the callback.
      texts.emplace_back(text);
    };
    client.OnBinary = [this](transport::WebSocketClient&, std::span<const std::uint8_t> bytes) {
      events.push_back("binary");
      binaries.emplace_back(bytes.begin(), bytes.end());
    };
    client.OnClosed = [this](transport::WebSocketClient&, std::uint16_t code,
                             const std::string& reason) {
      events.push_back("closed");
      closeCode = code;
      closeReason = reason;
      ended = true;
    };
    client.OnError = [this](transport::WebSocketClient&, const transport::WebSocketError& e) {
      events.push_back("error");
      error = e;
      ended = true;
    };
  }
};

}  // namespace quill::test

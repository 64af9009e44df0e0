#pragma once
// Process-wide transport settings, read when a connection or request is made (a change
// applies to the ones made afterwards). The defaults suit a phone on a slow network; the
// settings file of the app package may change them at start-up.

#include <chrono>
#include <cstddef>
#include <string>

namespace quill::transport {

struct TransportDefaults {
  // A PEM file of certificate authorities trusted in addition to the system's store
  // (empty: the system's store only). Verification and host-name checks stay on either way.
  std::string extraCaFile;
  // TCP connect plus TLS and WebSocket handshakes.
  std::chrono::milliseconds connectTimeout{10000};
  // An HTTP transfer that receives nothing for this long ends with a time-out.
  std::chrono::milliseconds stallTimeout{30000};
  // A received WebSocket message larger than this closes the connection (code 1009).
  std::size_t maxWebSocketMessage = 16u << 20;
  // An HTTP body kept in memory (text and bytes requests) may not exceed this; file
  // requests stream to disk and are not bounded by it.
  std::size_t maxMemoryBody = 64u << 20;
  // Response headers of one HTTP answer, all lines together.
  std::size_t maxHeaderBytes = 64u << 10;
};

// Thread-safe copies.
TransportDefaults GetTransportDefaults();
void SetTransportDefaults(const TransportDefaults& defaults);

}  // namespace quill::transport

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
  // A WebSocket close (ours, the peer's, or after the peer broke the protocol): the longest
  // wait for the peer's part of it before the connection is dropped.
  std::chrono::milliseconds closeTimeout{5000};
  // An HTTP transfer slower than lowSpeedLimit bytes a second for this long ends with a
  // time-out (a server that drips a body, or sends nothing at all).
  std::chrono::milliseconds stallTimeout{15000};
  std::size_t lowSpeedLimit = 1024;
  // The whole of an HTTP request whose body is kept in memory (manifests, web answers,
  // texts: small by nature); a streamed download is bounded by the low-speed limit only, so
  // that a large file on a slow but working network is not cut. 0: no limit. A request's
  // own time-out takes its place.
  std::chrono::milliseconds requestTimeout{30000};
  // A received WebSocket message larger than this closes the connection (code 1009).
  std::size_t maxWebSocketMessage = 16u << 20;
  // Bytes a WebSocket connection may hold for sending: a send past it ends the connection.
  std::size_t maxWebSocketSendQueue = 16u << 20;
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

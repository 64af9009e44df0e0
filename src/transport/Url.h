#pragma once
// An absolute address as the transport accepts it: http, https, ws or wss, a host (a name,
// an IPv4 address or a bracketed IPv6 address), an optional port and a target. Anything
// else is refused with a message that says what would have been accepted, before any
// socket is opened.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill::transport {

struct Url {
  std::string scheme;  // lower case: "http", "https", "ws" or "wss"
  std::string host;    // without brackets for IPv6
  std::uint16_t port = 0;
  std::string target;  // path and query, at least "/"; the fragment is dropped
  bool secure() const { return scheme == "https" || scheme == "wss"; }
  bool webSocket() const { return scheme == "ws" || scheme == "wss"; }
  // host:port as the Host header wants it (brackets for IPv6, port left out when default).
  std::string HostHeader() const;
};

struct UrlParseResult {
  std::optional<Url> url;
  std::string error;  // set when url is empty
};

UrlParseResult ParseUrl(std::string_view text);

}  // namespace quill::transport

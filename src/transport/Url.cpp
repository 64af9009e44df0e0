/*
 * Splits an address from left to right into scheme, authority and target, and refuses it at the
 * first part that does not fit. The authority is cut off before the host and port are looked at,
 * so punctuation in a path or query cannot be mistaken for theirs. Failures come back as a message
 * with no Url; nothing here throws for a malformed address. HostHeader() goes the other way and
 * rebuilds the host and port for a request.
 */
#include "transport/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quill::transport {

namespace {

UrlParseResult Fail(std::string message) {
  return UrlParseResult{std::nullopt, std::move(message)};
}

std::uint16_t DefaultPort(std::string_view scheme) {
  return (scheme == "https" || scheme == "wss") ? 443 : 80;
}

bool IsHostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// A target goes into the request line as it is, so bytes that would split or bend that
// line are refused rather than passed on.
bool IsTargetChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7f;
}

// Makes input fit for a one-line message: at most 200 bytes are shown, and control characters such
// as line breaks become '?'.
std::string Quote(std::string_view text) {
  std::string shown(text.substr(0, 200));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f) c = '?';
  }
  return "\"" + shown + "\"";
}

}  // namespace

// With scheme "http" and host "::1", port 8080 gives "[::1]:8080" and port 80 gives "[::1]". The
// brackets keep the address's own colons apart from the one before the port.
std::string Url::HostHeader() const {
  std::string text = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (port != DefaultPort(scheme)) text += ":" + std::to_string(port);
  return text;
}

UrlParseResult ParseUrl(std::string_view text) {
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) {
    return Fail("malformed URL " + Quote(text) +
                ": expected an absolute address like \"http://host[:port]/path\"");
  }
  Url url;
  url.scheme = std::string(text.substr(0, schemeEnd));
  std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (url.scheme != "http" && url.scheme != "https" && url.scheme != "ws" && url.scheme != "wss") {
    return Fail("unsupported scheme " + Quote(url.scheme) + " in " + Quote(text) +
                " (accepted: http, https, ws, wss)");
  }
  std::string_view rest = text.substr(schemeEnd + 3);
  const auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view target =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (authority.find('@') != std::string_view::npos) {
    return Fail("malformed URL " + Quote(text) + ": user names in addresses are not accepted");
  }

  std::string_view portText;
  bool hasPort = false;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos)
      return Fail("malformed URL " + Quote(text) + ": unclosed '['");
    url.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return Fail("malformed URL " + Quote(text) + ": junk after ']'");
      portText = after.substr(1);
      hasPort = true;
    }
    // Checks the characters only, not how the groups are arranged. An empty pair of brackets is
    // refused here too.
    const bool ipv6 =
        !url.host.empty() && std::all_of(url.host.begin(), url.host.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
        });
    if (!ipv6) return Fail("malformed URL " + Quote(text) + ": bad IPv6 address");
  } else {
    // An IPv6 address without brackets fails below: "::1" splits at its last colon into host ":"
    // and port "1", and ':' is not a host character.
    const auto colon = authority.rfind(':');
    url.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) {
      portText = authority.substr(colon + 1);
      hasPort = true;
    }
    if (url.host.empty() || !std::all_of(url.host.begin(), url.host.end(), IsHostChar)) {
      return Fail("malformed URL " + Quote(text) + ": expected a host name or address after \"" +
                  url.scheme + "://\"");
    }
  }

  url.port = DefaultPort(url.scheme);
  if (hasPort) {
    // Wider than a port, so 65536 reaches the range check instead of wrapping to 0. A number too
    // big even for this type sets `ec`, "80a" stops short of the end, and a bare "host:" has an
    // empty port text; all are refused.
    unsigned value = 0;
    const auto [end, ec] =
        std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
        value == 0 || value > 65535) {
      return Fail("malformed URL " + Quote(text) + ": the port must be a number from 1 to 65535");
    }
    url.port = static_cast<std::uint16_t>(value);
  }

  // The fragment goes before the character check, so a space there does no harm.
  target = target.substr(0, target.find('#'));
  if (!std::all_of(target.begin(), target.end(), IsTargetChar)) {
    return Fail("malformed URL " + Quote(text) +
                ": spaces and control characters must be percent-encoded");
  }
  // The request line needs a path: an empty target becomes "/", and "?q=1" becomes "/?q=1".
  url.target =
      target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
  return UrlParseResult{std::move(url), {}};
}

}  // namespace quill::transport

#pragma once
// The two escapings the operator's web API expects of a payload in a query string, and the
// final step every URL takes before it is requested.

#include <string>
#include <string_view>

namespace quill::web {

// The text as ASCII, each byte of a non-ASCII character's UTF-8 form becoming "?"; then the
// nine characters ! * ( ) + - . _ \ as %21 %2A %28 %29 %2B %2D %2E %5F %5C. Nothing else
// changes. The server decodes it with its ordinary query parser, which is why "+" may not
// stay: it would read as a space. The loss of non-ASCII text is the server's format.
std::string CompatibleEscape(std::string_view text);

// application/x-www-form-urlencoded of the UTF-8 bytes: letters, digits and - _ . ! * ( )
// stay, a space becomes "+", every other byte "%XX" with uppercase hex digits.
std::string FormEscape(std::string_view text);

// Percent-encodes (uppercase hex) every byte a URL cannot carry as it stands: controls,
// space, non-ASCII bytes and " < > \ ^ ` { | }. Everything else, "%" included, is kept,
// so a URL that was escaped already passes unchanged.
std::string EscapeForUrl(std::string_view url);

}  // namespace quill::web

#pragma once
// The operator service's deployment settings. They were compiled into the client once; they
// live in the settings file now, with the shipped values as defaults. The AES key and IV and
// the signing salt are shared secrets with the server: never log them.

#include <string>

#include "net/ProtocolHeader.h"

namespace quill::web {

struct WebSettings {
  std::string apiUrl;         // "web.apiUrl", base of every API URL, ends with "/"
  std::string payReturnLink;  // "web.payReturnLink", how the pay page comes back to the app
  std::string aesKey;         // "web.aesKey", 16 characters
  std::string aesIv;          // "web.aesIv", 16 characters
  std::string signKey;        // "web.signKey", 11 characters
  // "web.tokenFolder": where the refresh token file lives when no keyring is at hand. Empty
  // means the user's private state folder ($XDG_STATE_HOME or ~/.local/state) + "/quill".
  std::string tokenFolder;
  // "web.tokenKeyring": keep the token in the session's keyring when one is offered.
  bool tokenKeyring = true;
  // "net.headerMark" and "net.headerKey": the channel header's mark and mask, as
  // hexadecimal; a value that is not valid hexadecimal of the right length leaves that
  // part at its default.
  net::HeaderKeys headerKeys = net::HeaderKeys::Defaults();

  static WebSettings Defaults();
  // From Settings when a World is current, the defaults otherwise. An API URL without a
  // closing "/" gets one, as every path is appended to it.
  static WebSettings Current();
};

}  // namespace quill::web

#pragma once
// What the web service client needs of the layers above it: the device's network state and
// id (the utility library) and the browser (the activity), and of the script-driven UI,
// which it does not link so that it runs and is tested without windows: the message box and
// the wait overlay's end. The start-up component fills these in; until then each one has a
// plain default (a logged warning, network assumed, no machine code), so the client works
// on its own. Answers and channel packets need no hook: they go to the message registry
// below (net::NetPacketCenter). One set per World.

#include <functional>
#include <string>

namespace quill::web {

struct WebHooks {
  std::function<void(const std::string& text)> showMessageBox;
  std::function<void()> closeWaitOverlay;
  // False only when the device has no network connection at all.
  std::function<bool()> hasNetwork;
  // The device's OAID, "" when there is none.
  std::function<std::string()> machineCode;
  // Opens a page in the device's browser.
  std::function<void(const std::string& url)> openUrl;

  // The current World's set.
  static WebHooks& Current();
};

}  // namespace quill::web

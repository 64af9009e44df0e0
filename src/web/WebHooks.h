#pragma once
// What the web service client needs of the layers above it: the dispatch to the scripts,
// the message box and wait overlay, the device's network state and id, and the browser.
// Those layers fill these in when they start; until then each one has a plain default
// (logged delivery, network assumed, no machine code), so the client works on its own.
// One set per World.

#include <functional>
#include <string>

#include "net/PacketInfo.h"

namespace quill::web {

struct WebHooks {
  // NetPacketCenter.MessageDispatchWeb(cmdId, text).
  std::function<void(int cmdId, const std::string& text)> dispatchWeb;
  // NetPacketCenter.MessageDispatch(packet), for the channel's packets.
  std::function<void(net::PacketInfo& packet)> dispatchPacket;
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

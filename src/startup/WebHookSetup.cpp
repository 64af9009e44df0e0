#include "startup/WebHookSetup.h"

#include <exception>
#include <string>

#include "engine/runtime/Log.h"
#include "platform/AndroidClass.h"
#include "sockets/NetPacketCenter.h"
#include "sockets/UINetLoading.h"
#include "ui/UIMessageBox.h"
#include "util/GameUtilsDevice.h"
#include "util/NetworkProbe.h"
#include "web/WebHooks.h"

namespace quill::startup {

void InstallWebHooks() {
  web::WebHooks& hooks = web::WebHooks::Current();
  // The web results and the channel's packets reach the scripts as the game sockets' do.
  hooks.dispatchWeb = [](int cmdId, const std::string& text) {
    sockets::NetPacketCenter::MessageDispatchWeb(cmdId, text);
  };
  hooks.dispatchPacket = [](net::PacketInfo& packet) {
    sockets::NetPacketCenter::MessageDispatch(std::make_shared<net::PacketInfo>(std::move(packet)));
  };
  hooks.showMessageBox = [](const std::string& text) {
    try {
      ui::UIMessageBox::Show(text, "", {}, {}, {});
    } catch (const std::exception& e) {
      engine::LogWarning(std::string("message box not shown: ") + e.what() + ": " + text);
    }
  };
  hooks.closeWaitOverlay = [] { sockets::UINetLoading::EndLoading(); };
  hooks.machineCode = [] {
    try {
      return util::GameUtilsDevice::GetOAID();
    } catch (const std::exception& e) {
      engine::LogWarning(std::string("machine code: ") + e.what());
      return std::string();
    }
  };
  hooks.hasNetwork = [] {
    return util::NetworkProbe().Reachability() != util::NetworkProbe::Reach::None;
  };
  // The device's browser: the activity opens web links (on the desktop, checked http(s)
  // links only, through the desktop's opener).
  hooks.openUrl = [](const std::string& url) {
    try {
      platform::AndroidClass::ActivityJavaObject().Call("LoadWebApp", {url});
    } catch (const std::exception& e) {
      engine::LogWarning(std::string("pay page not opened: ") + e.what());
    }
  };
}

}  // namespace quill::startup

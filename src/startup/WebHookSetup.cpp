#include "startup/WebHookSetup.h"

#include <exception>
#include <string>

#include "engine/Log.h"
#include "platform/AndroidClass.h"
#include "util/GameUtilsDevice.h"
#include "util/NetworkProbe.h"
#include "web/WebHooks.h"

namespace quill {

void InstallWebHooks() {
  web::WebHooks& hooks = web::WebHooks::Current();
  hooks.machineCode = [] {
    try {
      return GameUtils::GetOAID();
    } catch (const std::exception& e) {
      engine::LogWarning(std::string("machine code: ") + e.what());
      return std::string();
    }
  };
  hooks.hasNetwork = [] { return NetworkProbe().Reachability() != NetworkProbe::Reach::None; };
  // The device's browser: the activity opens web links (on the desktop, checked http(s)
  // links only, through the desktop's opener).
  hooks.openUrl = [](const std::string& url) {
    try {
      AndroidClass::ActivityJavaObject().Call("LoadWebApp", {url});
    } catch (const std::exception& e) {
      engine::LogWarning(std::string("pay page not opened: ") + e.what());
    }
  };
}

}  // namespace quill

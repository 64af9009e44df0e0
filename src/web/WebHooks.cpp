#include "web/WebHooks.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"

namespace quill::web {
namespace {

struct HookHolder {
  HookHolder() {
    hooks.dispatchWeb = [](int cmdId, const std::string& text) {
      engine::LogInfo("web answer " + std::to_string(cmdId) + " (no dispatch registered), " +
                      std::to_string(text.size()) + " bytes");
    };
    hooks.dispatchPacket = [](net::PacketInfo& packet) {
      engine::LogInfo("channel packet " + std::to_string(packet.CmdID) +
                      " (no dispatch registered)");
    };
    hooks.showMessageBox = [](const std::string& text) { engine::LogWarning(text); };
    hooks.closeWaitOverlay = [] {};
    hooks.hasNetwork = [] { return true; };
    hooks.machineCode = [] { return std::string(); };
    hooks.openUrl = [](const std::string&) {
      engine::LogWarning("no browser registered: a pay page was not opened");
    };
  }
  WebHooks hooks;
};

}  // namespace

WebHooks& WebHooks::Current() {
  return engine::World::Current().services().Get<HookHolder>().hooks;
}

}  // namespace quill::web

// SDKMgr as scripts reach it.
#include "lua/Bind.h"
#include "platform/SDKMgr.h"

namespace quill::platform {

QUILL_LUA_BINDINGS(SDKMgr) {
  m.Class<SDKMgr, engine::Behaviour>("SDKMgr")
      .Doc("the usage-analytics SDK")
      .StaticProperty("Instance", [] { return SDKMgr::Instance(); })
      .Doc("the one SDKMgr of the scene, or nil")
      .Method("InitAnalyticsSDK", &SDKMgr::InitAnalyticsSDK)
      .Doc("starts the SDK once and sets the player (playerID, channel)")
      .Method("InitCrashReportSDK", &SDKMgr::InitCrashReportSDK)
      .Doc("accepted; crash reports are not collected by this client")
      // The events are not collected: the dictionary is accepted and left unread.
      .Method("SendAnalyticsEvent", [](SDKMgr&, const std::string&, lua::Value) {})
      .Doc("accepted; custom events are not collected by this client");
}

}  // namespace quill::platform

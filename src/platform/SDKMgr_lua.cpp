// SDKMgr as scripts reach it.
#include "lua/Bind.h"
#include "platform/SDKMgr.h"

namespace quill {

QUILL_LUA_BINDINGS(SDKMgr) {
  m.Class<SDKMgr, engine::Behaviour>("SDKMgr")
      .StaticProperty("Instance", [] { return SDKMgr::Instance(); })
      .Method("InitAnalyticsSDK", &SDKMgr::InitAnalyticsSDK)
      .Method("InitCrashReportSDK", &SDKMgr::InitCrashReportSDK)
      // The events are not collected: the dictionary is accepted and left unread.
      .Method("SendAnalyticsEvent", [](SDKMgr&, const std::string&, lua::Value) {});
}

}  // namespace quill

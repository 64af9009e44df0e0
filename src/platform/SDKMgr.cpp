#include "platform/SDKMgr.h"

#include "platform/HostBridge.h"

namespace quill::platform {

void SDKMgr::InitAnalyticsSDK(const std::string& playerID, const std::string& channel) {
  AnalyticsStandIn& analytics = AnalyticsStandIn::Instance();
  if (!isInitAnalyticsSDK_) {
    isInitAnalyticsSDK_ = true;
    analytics.Start(HostBridge::SettingString("analytics.appKey", ""), channel);
  }
  profile_ = analytics.SetProfile(playerID);
}

}  // namespace quill::platform

#pragma once
// Starts the usage-analytics SDK for the signed-in player. Crash reports and custom
// events are not collected by this client.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentSingletion.h"
#include "platform/AnalyticsStandIn.h"

namespace quill::platform {

class SDKMgr : public engine::Behaviour, public engine::ComponentSingletion<SDKMgr> {
  QUILL_COMPONENT(SDKMgr)

  // Starts the SDK once per client, with the application key setting
  // ("analytics.appKey") and `channel`; every call sets the profile to `playerID`.
  void InitAnalyticsSDK(const std::string& playerID, const std::string& channel);
  void InitCrashReportSDK() {}
  void SendAnalyticsEvent(const std::string& actionID, const nlohmann::json& parameters) {
    (void)actionID;
    (void)parameters;
  }

  const AnalyticsProfile& profile() const { return profile_; }
  bool isInitAnalyticsSDK() const { return isInitAnalyticsSDK_; }

 private:
  AnalyticsProfile profile_;
  bool isInitAnalyticsSDK_ = false;
};

}  // namespace quill::platform

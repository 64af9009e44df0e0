#include "platform/AnalyticsStandIn.h"

#include "engine/runtime/Log.h"

namespace quill::platform {

bool AnalyticsStandIn::IsWellFormedKey(const std::string& appKey) {
  if (appKey.size() != 32) return false;
  for (char c : appKey) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool AnalyticsStandIn::Start(const std::string& appKey, const std::string& channel) {
  if (started_) return false;
  started_ = true;
  channel_ = channel;
  // A malformed key costs only a warning, which leaves out the key's text; the start still
  // succeeds.
  if (!IsWellFormedKey(appKey)) {
    engine::LogWarning(
        "Analytics: the application key setting is not 32 uppercase hexadecimal characters");
  }
  engine::LogInfo("Analytics started (stand-in), channel \"" + channel + "\"");
  return true;
}

AnalyticsProfile AnalyticsStandIn::SetProfile(const std::string& accountId) {
  engine::LogInfo("Analytics profile: account \"" + accountId + "\"");
  return AnalyticsProfile{accountId};
}

}  // namespace quill::platform

#pragma once
// The usage-analytics SDK of the desktop client: no data leaves the machine; it logs that
// it started (with its channel) and each player profile it is given. The application key
// is checked for its form (32 uppercase hexadecimal characters) and never logged. Like the
// phone SDK it starts at most once per client, whoever asks.

#include <string>

#include "engine/runtime/Singletion.h"

namespace quill::platform {

struct AnalyticsProfile {
  std::string accountId;
};

class AnalyticsStandIn : public engine::Singletion<AnalyticsStandIn> {
 public:
  // False (and nothing logged) when it has already started.
  bool Start(const std::string& appKey, const std::string& channel);
  AnalyticsProfile SetProfile(const std::string& accountId);

  bool started() const { return started_; }
  const std::string& channel() const { return channel_; }

  static bool IsWellFormedKey(const std::string& appKey);

 private:
  bool started_ = false;
  std::string channel_;
};

}  // namespace quill::platform

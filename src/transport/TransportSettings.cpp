/*
 * Guards one settings object with a mutex and copies it whole both ways, so readers never see a
 * half-made change.
 */
#include "transport/TransportSettings.h"

#include <mutex>

namespace quill::transport {

namespace {
std::mutex settingsMutex;
TransportDefaults settings;
}  // namespace

TransportDefaults GetTransportDefaults() {
  std::lock_guard lock(settingsMutex);
  return settings;
}

void SetTransportDefaults(const TransportDefaults& defaults) {
  std::lock_guard lock(settingsMutex);
  settings = defaults;
}

}  // namespace quill::transport

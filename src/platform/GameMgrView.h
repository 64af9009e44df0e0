#pragma once
// What the activity bridge needs of the start-up component, which sits above it: the
// start-up component implements this view and registers how to reach it
// (HostBridge::SetGameMgrProvider), so that no platform code includes it.

#include <string>

namespace quill::platform {

class GameMgrView {
 public:
  // The game scripts' "OnNativeMsgGet", or nothing before they start.
  virtual void OnNativeMsgGet(const std::string& msgID, const std::string& msg) = 0;
  virtual void SetIntentParam(const std::string& text) = 0;
  // The device identifier the start-up component holds.
  virtual std::string OnGetImei() const = 0;

 protected:
  ~GameMgrView() = default;
};

}  // namespace quill::platform

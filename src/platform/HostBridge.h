#pragma once
// The few things the platform bridge needs from the start-up component and the host's
// settings, kept behind one narrow door.

#include <string>
#include <string_view>

#include "platform/GameMgrView.h"

namespace quill::platform {

class HostBridge {
 public:
  HostBridge() = delete;

  // How to reach the start-up component of the current world (making it if need be). Set
  // once, when the start-up library is linked in; without it the calls below that need the
  // start-up component do nothing.
  using GameMgrProvider = GameMgrView* (*)();
  static void SetGameMgrProvider(GameMgrProvider provider);

  // Deployment settings of the app package (settings.json).
  static std::string SettingString(std::string_view key, std::string_view fallback);
  static int SettingInt(std::string_view key, int fallback);
  static bool SettingBool(std::string_view key, bool fallback);

  // The app's persistent data folder (writable, survives updates).
  static std::string PersistentDataPath();
  // The installed app package's folder.
  static std::string AppDataPath();

  // GameMgr.OnNativeMsgGet: the game scripts' "OnNativeMsgGet", or nothing before they start.
  static void ForwardNativeMsg(const std::string& msgID, const std::string& msg);
  // GameMgr.IntentParam.
  static void SetIntentParam(const std::string& text);
  // GameMgr.OnGetImei: the device identifier the start-up component holds.
  static std::string DeviceIdentifier();
};

}  // namespace quill::platform

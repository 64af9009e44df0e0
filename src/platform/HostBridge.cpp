#include "platform/HostBridge.h"

#include "engine/World.h"

namespace quill::HostBridge {

// TODO(wiring): host/Settings.h and host/GameMgr.h are not in the tree yet.
std::string SettingString(std::string_view, std::string_view fallback) { return std::string(fallback); }
int SettingInt(std::string_view, int fallback) { return fallback; }
bool SettingBool(std::string_view, bool fallback) { return fallback; }

std::string PersistentDataPath() {
  engine::World* world = engine::World::CurrentOrNull();
  return world ? world->application().persistentDataPath : std::string();
}

void ForwardNativeMsg(const std::string&, const std::string&) {}
void SetIntentParam(const std::string&) {}
std::string DeviceIdentifier() { return "EEEEEEEEE"; }

}  // namespace quill::HostBridge

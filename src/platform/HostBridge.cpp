/*
 * Hands setting, path and start-up component calls on to their owners. Settings and paths go
 * straight to the host's classes; the last three functions go through GameManager(), which asks
 * the registered provider anew on each call, so no component pointer is kept here between calls.
 */
#include "platform/HostBridge.h"

#include "host/AppPaths.h"
#include "host/Settings.h"

namespace quill::HostBridge {
namespace {
GameMgrProvider provider_ = nullptr;

// Null both before a provider is set and when the provider itself returns null; callers test for
// it.
GameMgrView* GameManager() {
  return provider_ ? provider_() : nullptr;
}
}  // namespace

void SetGameMgrProvider(GameMgrProvider provider) {
  provider_ = provider;
}

std::string SettingString(std::string_view key, std::string_view fallback) {
  return Settings::Instance().GetString(std::string(key), std::string(fallback));
}
int SettingInt(std::string_view key, int fallback) {
  return Settings::Instance().GetInt(std::string(key), fallback);
}
bool SettingBool(std::string_view key, bool fallback) {
  return Settings::Instance().GetBool(std::string(key), fallback);
}

std::string PersistentDataPath() {
  return AppPaths::PersistentDataPath();
}
std::string AppDataPath() {
  return AppPaths::AppDataPath();
}

void ForwardNativeMsg(const std::string& msgID, const std::string& msg) {
  if (GameMgrView* manager = GameManager()) manager->OnNativeMsgGet(msgID, msg);
}
void SetIntentParam(const std::string& text) {
  if (GameMgrView* manager = GameManager()) manager->SetIntentParam(text);
}
// An empty string means no component was reachable.
std::string DeviceIdentifier() {
  GameMgrView* manager = GameManager();
  return manager ? manager->OnGetImei() : std::string();
}

}  // namespace quill::HostBridge

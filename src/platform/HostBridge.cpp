/*
 * Passes settings and folder requests to the host, and start-up requests to whatever the
 * registered provider returns. The provider is asked again on each call, so no pointer to the
 * start-up component is kept between calls.
 */
#include "platform/HostBridge.h"

#include "host/AppPaths.h"
#include "host/Settings.h"

namespace quill::platform {
namespace {
HostBridge::GameMgrProvider provider_ = nullptr;

GameMgrView* GameManager() {
  // Null both before a provider is registered and when the provider itself returns null, so
  // callers test the result once for both cases.
  return provider_ ? provider_() : nullptr;
}
}  // namespace

void HostBridge::SetGameMgrProvider(GameMgrProvider provider) {
  provider_ = provider;
}

std::string HostBridge::SettingString(std::string_view key, std::string_view fallback) {
  return host::Settings::Instance().GetString(std::string(key), std::string(fallback));
}
int HostBridge::SettingInt(std::string_view key, int fallback) {
  return host::Settings::Instance().GetInt(std::string(key), fallback);
}
bool HostBridge::SettingBool(std::string_view key, bool fallback) {
  return host::Settings::Instance().GetBool(std::string(key), fallback);
}

std::string HostBridge::PersistentDataPath() {
  return host::AppPaths::PersistentDataPath();
}
std::string HostBridge::AppDataPath() {
  return host::AppPaths::AppDataPath();
}

void HostBridge::ForwardNativeMsg(const std::string& msgID, const std::string& msg) {
  if (GameMgrView* manager = GameManager()) manager->OnNativeMsgGet(msgID, msg);
}
void HostBridge::SetIntentParam(const std::string& text) {
  if (GameMgrView* manager = GameManager()) manager->SetIntentParam(text);
}
std::string HostBridge::DeviceIdentifier() {
  GameMgrView* manager = GameManager();
  // An empty string here may mean that there is no start-up component, not just that it holds no
  // identifier.
  return manager ? manager->OnGetImei() : std::string();
}

}  // namespace quill::platform

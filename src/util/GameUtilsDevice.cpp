#include "util/GameUtilsDevice.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "host/AppPaths.h"
#include "platform/AndroidClass.h"
#include "platform/HostBridge.h"
#include "util/DeviceInfo.h"
#include "util/GameUtilsFiles.h"
#include "util/IdentityNumber.h"
#include "util/NetworkProbe.h"

namespace quill::util {
namespace {

// Script-set slots live in the World, so each client (and each test) starts empty.
struct DeviceSlots {
  // An empty optional means "not set", which differs from a channel set to an empty text.
  std::optional<std::string> channel;
};

DeviceSlots& Slots() {
  return engine::World::Current().services().Get<DeviceSlots>();
}

platform::HostActivity& Activity() {
  return platform::AndroidClass::ActivityJavaObject();
}

}  // namespace

bool GameUtilsDevice::CheckIDCard(const std::optional<std::string>& Id) {
  return Id && IdentityNumber::IsPlausible(*Id);
}

std::uint8_t GameUtilsDevice::GetLogonType() {
  return 2;
}
std::int32_t GameUtilsDevice::GetUrlType() {
  return 1;
}
std::uint8_t GameUtilsDevice::GetValidateFlags() {
  return 3;
}

std::string GameUtilsDevice::GetOAID() {
  return Activity().CallString("GetOAID");
}
std::string GameUtilsDevice::GetOperators() {
  return Activity().CallString("GetOperators");
}

std::string GameUtilsDevice::GetNetType() {
  switch (NetworkProbe().Reachability()) {
    case NetworkProbe::Reach::LocalAreaNetwork:
      return "WIFI";
    case NetworkProbe::Reach::CarrierData:
      return "4G";
    default:
      return "UnKnow";
  }
}

std::string GameUtilsDevice::GetOsVersion() {
  const std::string version = DeviceInfo::OperatingSystem();
  engine::LogInfo("系统版本: " + version);
  return version;
}

std::string GameUtilsDevice::GetPhoneModel() {
  const std::string model = DeviceInfo::Model();
  engine::LogInfo("设备型号: " + model);
  return model;
}

std::uint32_t GameUtilsDevice::GetIP() {
  return DeviceInfo::LeadingBytesOfLastAddress(DeviceInfo::HostAddresses());
}

std::string GameUtilsDevice::GetAppVersion() {
  return host::AppPaths::Version();
}

std::string GameUtilsDevice::GetIMEI() {
  return platform::HostBridge::DeviceIdentifier();
}

std::string GameUtilsDevice::GetMachineID() {
  return GameUtilsFiles::GetMD5String(GetIMEI());
}

std::string GameUtilsDevice::GetIDFA() {
  return "";
}

std::int32_t GameUtilsDevice::RequestPermission(const std::string& permission,
                                                const std::string& warn, std::int32_t requestCode) {
  return Activity().CallInt("RequestPermission", {permission, warn, requestCode});
}

void GameUtilsDevice::CopyTextToClipboard(const std::string& strText) {
  Activity().Call("CopyTextToClipboard", {strText});
}

std::string GameUtilsDevice::GetTextFromClipboard() {
  return Activity().CallString("GetTextFromClipboard");
}

void GameUtilsDevice::GoToApp(const std::string& appUrl) {
  Activity().Call("LoadInnerApp", {appUrl});
}

void GameUtilsDevice::GoToWebApp(const std::string& appUrl) {
  Activity().Call("LoadWebApp", {appUrl});
}

void GameUtilsDevice::OnShake() {
  // A desktop cannot vibrate; the line shows that the game asked for it.
  engine::LogInfo("Vibrate");
}

void GameUtilsDevice::SetScreenAutoRotation() {
  engine::World::Current().screen().orientation = engine::ScreenOrientation::AutoRotation;
}

const std::optional<std::string>& GameUtilsDevice::GetChannel() {
  return Slots().channel;
}
void GameUtilsDevice::SetChannel(std::optional<std::string> channel) {
  Slots().channel = std::move(channel);
}

}  // namespace quill::util

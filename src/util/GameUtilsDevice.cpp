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

namespace quill::GameUtils {
namespace {

// Script-set slots live in the World, so each client (and each test) starts empty.
struct DeviceSlots {
  std::optional<std::string> channel;
};

DeviceSlots& Slots() {
  return engine::World::Current().services().Get<DeviceSlots>();
}

HostActivity& Activity() {
  return AndroidClass::ActivityJavaObject();
}

}  // namespace

bool CheckIDCard(const std::optional<std::string>& Id) {
  return Id && IdentityNumber::IsPlausible(*Id);
}

std::uint8_t GetLogonType() {
  return 2;
}
std::int32_t GetUrlType() {
  return 1;
}
std::uint8_t GetValidateFlags() {
  return 3;
}

std::string GetOAID() {
  return Activity().CallString("GetOAID");
}
std::string GetOperators() {
  return Activity().CallString("GetOperators");
}

std::string GetNetType() {
  switch (NetworkProbe().Reachability()) {
    case NetworkProbe::Reach::LocalAreaNetwork:
      return "WIFI";
    case NetworkProbe::Reach::CarrierData:
      return "4G";
    default:
      return "UnKnow";
  }
}

std::string GetOsVersion() {
  const std::string version = DeviceInfo::OperatingSystem();
  engine::LogInfo("系统版本: " + version);
  return version;
}

std::string GetPhoneModel() {
  const std::string model = DeviceInfo::Model();
  engine::LogInfo("设备型号: " + model);
  return model;
}

std::uint32_t GetIP() {
  return DeviceInfo::LeadingBytesOfLastAddress(DeviceInfo::HostAddresses());
}

std::string GetAppVersion() {
  return AppPaths::Version();
}

std::string GetIMEI() {
  return HostBridge::DeviceIdentifier();
}

std::string GetMachineID() {
  return GetMD5String(GetIMEI());
}

std::string GetIDFA() {
  return "";
}

std::int32_t RequestPermission(const std::string& permission, const std::string& warn,
                               std::int32_t requestCode) {
  return Activity().CallInt("RequestPermission", {permission, warn, requestCode});
}

void CopyTextToClipboard(const std::string& strText) {
  Activity().Call("CopyTextToClipboard", {strText});
}

std::string GetTextFromClipboard() {
  return Activity().CallString("GetTextFromClipboard");
}

void GoToApp(const std::string& appUrl) {
  Activity().Call("LoadInnerApp", {appUrl});
}

void GoToWebApp(const std::string& appUrl) {
  Activity().Call("LoadWebApp", {appUrl});
}

void OnShake() {
  // A desktop cannot vibrate; the line shows that the game asked for it.
  engine::LogInfo("Vibrate");
}

void SetScreenAutoRotation() {
  engine::World::Current().screen().orientation = engine::ScreenOrientation::AutoRotation;
}

const std::optional<std::string>& GetChannel() {
  return Slots().channel;
}
void SetChannel(std::optional<std::string> channel) {
  Slots().channel = std::move(channel);
}

}  // namespace quill::GameUtils

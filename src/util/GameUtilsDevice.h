#pragma once
// GameUtils: the user's identity number, the device, its network and identifiers, and the
// device services that go through the app's activity (permissions, clipboard, opening
// apps and pages). Activity calls raise ActivityCallError to the caller when the activity
// lacks the method.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill::util {

class GameUtilsDevice {
 public:
  GameUtilsDevice() = delete;

  // A plausible 15- or 18-character resident identity number; never throws (nil is false).
  static bool CheckIDCard(const std::optional<std::string>& Id);

  static std::uint8_t GetLogonType();
  static std::int32_t GetUrlType();
  static std::uint8_t GetValidateFlags();

  static std::string GetOAID();
  static std::string GetOperators();
  // "WIFI" (Wi-Fi or cable), "4G" (mobile broadband) or "UnKnow" (no internet route).
  static std::string GetNetType();
  static std::string GetOsVersion();
  static std::string GetPhoneModel();
  // The first four bytes of the host name's last IPv4/IPv6 address, little-endian; throws
  // when there is none.
  static std::uint32_t GetIP();
  static std::string GetAppVersion();
  static std::string GetIMEI();
  // MD5 (32 lowercase hex digits) of GetIMEI().
  static std::string GetMachineID();
  static std::string GetIDFA();

  static std::int32_t RequestPermission(const std::string& permission, const std::string& warn,
                                        std::int32_t requestCode);
  static void CopyTextToClipboard(const std::string& strText);
  static std::string GetTextFromClipboard();
  static void GoToApp(const std::string& appUrl);
  static void GoToWebApp(const std::string& appUrl);

  static void OnShake();
  static void SetScreenAutoRotation();

  // The distribution-channel slot scripts set and read (nil until set).
  static const std::optional<std::string>& GetChannel();
  static void SetChannel(std::optional<std::string> channel);
};

}  // namespace quill::util

#pragma once
// GameUtils: the user's identity number, the device, its network and identifiers, and the
// device services that go through the app's activity (permissions, clipboard, opening
// apps and pages). Activity calls raise ActivityCallError to the caller when the activity
// lacks the method.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quill::GameUtils {

// A plausible 15- or 18-character resident identity number; never throws (nil is false).
bool CheckIDCard(const std::optional<std::string>& Id);

std::uint8_t GetLogonType();
std::int32_t GetUrlType();
std::uint8_t GetValidateFlags();

std::string GetOAID();
std::string GetOperators();
// "WIFI" (Wi-Fi or cable), "4G" (mobile broadband) or "UnKnow" (no internet route).
std::string GetNetType();
std::string GetOsVersion();
std::string GetPhoneModel();
// The first four bytes of the host name's last IPv4/IPv6 address, little-endian; throws
// when there is none.
std::uint32_t GetIP();
std::string GetAppVersion();
std::string GetIMEI();
// MD5 (32 lowercase hex digits) of GetIMEI().
std::string GetMachineID();
std::string GetIDFA();

std::int32_t RequestPermission(const std::string& permission, const std::string& warn,
                               std::int32_t requestCode);
void CopyTextToClipboard(const std::string& strText);
std::string GetTextFromClipboard();
void GoToApp(const std::string& appUrl);
void GoToWebApp(const std::string& appUrl);

void OnShake();
void SetScreenAutoRotation();

// The distribution-channel slot scripts set and read (nil until set).
const std::optional<std::string>& GetChannel();
void SetChannel(std::optional<std::string> channel);

}  // namespace quill::GameUtils

// GameUtils identity and device helpers as scripts reach them.
#include "lua/Bind.h"
#include "util/GameUtilsDevice.h"

namespace quill::util {

QUILL_LUA_BINDINGS(GameUtilsDevice) {
  using GU = GameUtilsDevice;
  m.StaticClass("GameUtils")
      .Property(
          "channel", [] { return GU::GetChannel(); },
          [](std::optional<std::string> channel) { GU::SetChannel(std::move(channel)); })
      .Doc("the distribution channel scripts set (nil until set)")
      .Function("CheckIDCard", [](std::optional<std::string> id) { return GU::CheckIDCard(id); })
      .Doc("whether the text is a plausible 15- or 18-character resident identity number")
      .Function("GetLogonType", [] { return GU::GetLogonType(); })
      .Doc("the logon type, always 2")
      .Function("GetUrlType", [] { return GU::GetUrlType(); })
      .Doc("the server address type, always 1")
      .Function("GetValidateFlags", [] { return GU::GetValidateFlags(); })
      .Doc("the validation flags, always 3")
      .Function("GetOAID", [] { return GU::GetOAID(); })
      .Doc("the device's advertising id from the activity")
      .Function("GetOperators", [] { return GU::GetOperators(); })
      .Doc("the mobile operator's name")
      .Function("GetNetType", [] { return GU::GetNetType(); })
      .Doc("\"WIFI\", \"4G\" or \"UnKnow\" (no internet route)")
      .Function("GetOsVersion", [] { return GU::GetOsVersion(); })
      .Doc("the operating system's version text")
      .Function("GetPhoneModel", [] { return GU::GetPhoneModel(); })
      .Doc("the device model")
      .Function("GetIP", [] { return GU::GetIP(); })
      .Doc("the host's address as a 32-bit number (first byte lowest)")
      .Function("GetAppVersion", [] { return GU::GetAppVersion(); })
      .Doc("the app's version text")
      .Function("GetIMEI", [] { return GU::GetIMEI(); })
      .Doc("the device id")
      .Function("GetMachineID", [] { return GU::GetMachineID(); })
      .Doc("MD5 of the device id, 32 lowercase hex digits")
      .Function("GetIDFA", [] { return GU::GetIDFA(); })
      .Doc("the advertising identifier")
      .Function("RequestPermission",
                [](const std::string& permission, const std::string& warn, std::int32_t code) {
                  return GU::RequestPermission(permission, warn, code);
                })
      .Doc("asks the user for a permission; the activity's answer code")
      .Function("CopyTextToClipboard",
                [](const std::string& text) { GU::CopyTextToClipboard(text); })
      .Doc("puts the text on the clipboard")
      .Function("GetTextFromClipboard", [] { return GU::GetTextFromClipboard(); })
      .Doc("the clipboard's text")
      .Function("GoToApp", [](const std::string& url) { GU::GoToApp(url); })
      .Doc("opens another app by its URL")
      .Function("GoToWebApp", [](const std::string& url) { GU::GoToWebApp(url); })
      .Doc("opens a web page")
      .Function("OnShake", [] { GU::OnShake(); })
      .Doc("one short vibration of the device")
      .Function("SetScreenAutoRotation", [] { GU::SetScreenAutoRotation(); })
      .Doc("lets the screen rotate between the two landscape orientations");
}

}  // namespace quill::util

// GameUtils identity and device helpers as scripts reach them.
#include "lua/Bind.h"
#include "util/GameUtilsDevice.h"

namespace quill {

QUILL_LUA_BINDINGS(GameUtilsDevice) {
  namespace GU = GameUtils;
  m.StaticClass("GameUtils")
      .Property(
          "channel", [] { return GU::GetChannel(); },
          [](std::optional<std::string> channel) { GU::SetChannel(std::move(channel)); })
      .Function("CheckIDCard", [](std::optional<std::string> id) { return GU::CheckIDCard(id); })
      .Function("GetLogonType", [] { return GU::GetLogonType(); })
      .Function("GetUrlType", [] { return GU::GetUrlType(); })
      .Function("GetValidateFlags", [] { return GU::GetValidateFlags(); })
      .Function("GetOAID", [] { return GU::GetOAID(); })
      .Function("GetOperators", [] { return GU::GetOperators(); })
      .Function("GetNetType", [] { return GU::GetNetType(); })
      .Function("GetOsVersion", [] { return GU::GetOsVersion(); })
      .Function("GetPhoneModel", [] { return GU::GetPhoneModel(); })
      .Function("GetIP", [] { return GU::GetIP(); })
      .Function("GetAppVersion", [] { return GU::GetAppVersion(); })
      .Function("GetIMEI", [] { return GU::GetIMEI(); })
      .Function("GetMachineID", [] { return GU::GetMachineID(); })
      .Function("GetIDFA", [] { return GU::GetIDFA(); })
      .Function("RequestPermission",
                [](const std::string& permission, const std::string& warn, std::int32_t code) {
                  return GU::RequestPermission(permission, warn, code);
                })
      .Function("CopyTextToClipboard",
                [](const std::string& text) { GU::CopyTextToClipboard(text); })
      .Function("GetTextFromClipboard", [] { return GU::GetTextFromClipboard(); })
      .Function("GoToApp", [](const std::string& url) { GU::GoToApp(url); })
      .Function("GoToWebApp", [](const std::string& url) { GU::GoToWebApp(url); })
      .Function("OnShake", [] { GU::OnShake(); })
      .Function("SetScreenAutoRotation", [] { GU::SetScreenAutoRotation(); });
}

}  // namespace quill

#pragma once
// The default server endpoints of a deployment. The hosts come from the settings
// ("ipConfig.loginIP", "ipConfig.bankIP", "ipConfig.hornIP", "ipConfig.taskIP"), the ports
// likewise with the shipped defaults; scripts may change any of them before InitIPConfig.

#include <string>

namespace quill {

class IPConfig {
 public:
  static std::string loginIP, loginPort;
  static std::string bankIP, bankPort;
  static std::string hornIP, hornPort;
  static std::string taskIP, taskPort;

  // Fills the values from the settings (keeps what is already set).
  static void LoadSettings();
  // Empties every group's pool, then adds the login, bank, horn and task endpoints to the
  // pools of types 0, 3, 2 and 4, in that order.
  static void InitIPConfig();
};

}  // namespace quill

#pragma once
// The default server endpoints of a deployment, one set per client. Read from the settings
// ("ipConfig.loginIP", "ipConfig.loginPort", and the same for bank, horn and task) when the
// client first asks, with the shipped ports as defaults; scripts may change any of them.

#include <string>

#include "engine/runtime/Singletion.h"

namespace quill::sockets {

class IPConfig : public engine::Singletion<IPConfig> {
 public:
  IPConfig();

  std::string loginIP, loginPort;
  std::string bankIP, bankPort;
  std::string hornIP, hornPort;
  std::string taskIP, taskPort;

  // Empties every group's pool, then adds the login, bank, horn and task endpoints to the
  // pools of types 0, 3, 2 and 4, in that order.
  static void InitIPConfig();
};

}  // namespace quill::sockets

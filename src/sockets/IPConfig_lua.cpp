// IPConfig, the default server endpoints of the deployment, as scripts read and set them.
#include "lua/Bind.h"
#include "sockets/IPConfig.h"

namespace quill::sockets {

// Each property reads and writes the client's one IPConfig, the same record that InitIPConfig
// copies into the address pools. Setting loginPort to "9100" changes the record at once, and the
// next InitIPConfig adds the login host with port 9100.
QUILL_LUA_BINDINGS(Sockets) {
  // Instance() is called inside every getter and setter, not once while binding, so an access
  // works on the instance current at that moment. The getters return a copy of the string, so a
  // script changes an endpoint through the setter. Ports are text like the hosts and are stored as
  // given.
  m.StaticClass("IPConfig")
      .Doc("the default server endpoints of the deployment (from the settings)")
      .StaticProperty(
          "loginIP", [] { return IPConfig::Instance().loginIP; },
          [](const std::string& v) { IPConfig::Instance().loginIP = v; })
      .Doc("the login host")
      .StaticProperty(
          "loginPort", [] { return IPConfig::Instance().loginPort; },
          [](const std::string& v) { IPConfig::Instance().loginPort = v; })
      .Doc("the login port")
      .StaticProperty(
          "bankIP", [] { return IPConfig::Instance().bankIP; },
          [](const std::string& v) { IPConfig::Instance().bankIP = v; })
      .Doc("the bank host")
      .StaticProperty(
          "bankPort", [] { return IPConfig::Instance().bankPort; },
          [](const std::string& v) { IPConfig::Instance().bankPort = v; })
      .Doc("the bank port")
      .StaticProperty(
          "hornIP", [] { return IPConfig::Instance().hornIP; },
          [](const std::string& v) { IPConfig::Instance().hornIP = v; })
      .Doc("the horn host")
      .StaticProperty(
          "hornPort", [] { return IPConfig::Instance().hornPort; },
          [](const std::string& v) { IPConfig::Instance().hornPort = v; })
      .Doc("the horn port")
      .StaticProperty(
          "taskIP", [] { return IPConfig::Instance().taskIP; },
          [](const std::string& v) { IPConfig::Instance().taskIP = v; })
      .Doc("the task host")
      .StaticProperty(
          "taskPort", [] { return IPConfig::Instance().taskPort; },
          [](const std::string& v) { IPConfig::Instance().taskPort = v; })
      .Doc("the task port");
}

}  // namespace quill::sockets

/*
 * Fills the endpoint record from the settings once, when the instance is made, and copies it into
 * the connection manager's address pools on request. A script's change to a field therefore
 * reaches the pools when InitIPConfig runs after it.
 */
#include "sockets/IPConfig.h"

#include "host/Settings.h"
#include "sockets/SocketType.h"
#include "sockets/TCPClientMgr.h"

namespace quill::sockets {
namespace {

// A port may be given as a number as well as text.
std::string Read(const char* key, const char* shipped) {
  const std::string path = std::string("ipConfig.") + key;
  const int number = host::Settings::Instance().GetInt(path, -1);
  // A numeric 9009 becomes "9009"; -1 means no usable number, so the text setting or the shipped
  // value is taken.
  return number >= 0 ? std::to_string(number) : host::Settings::Instance().GetString(path, shipped);
}

}  // namespace

IPConfig::IPConfig()
    : loginIP(Read("loginIP", "127.0.0.1")),
      loginPort(Read("loginPort", "9009")),
      bankIP(Read("bankIP", "127.0.0.1")),
      bankPort(Read("bankPort", "8003")),
      hornIP(Read("hornIP", "127.0.0.1")),
      hornPort(Read("hornPort", "16090")),
      taskIP(Read("taskIP", "127.0.0.1")),
      taskPort(Read("taskPort", "16058")) {}

void IPConfig::InitIPConfig() {
  const IPConfig& config = Instance();
  TCPClientMgr& manager = TCPClientMgr::Instance();
  manager.ClearIpPool();
  manager.AddIpToPool(SocketType_Login, config.loginIP, config.loginPort);
  manager.AddIpToPool(SocketType_Bank, config.bankIP, config.bankPort);
  manager.AddIpToPool(SocketType_Horn, config.hornIP, config.hornPort);
  manager.AddIpToPool(SocketType_Task, config.taskIP, config.taskPort);
}

}  // namespace quill::sockets

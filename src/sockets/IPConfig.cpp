#include "sockets/IPConfig.h"

#include "host/Settings.h"
#include "sockets/SocketType.h"
#include "sockets/TCPClientMgr.h"

namespace quill {

std::string IPConfig::loginIP, IPConfig::loginPort;
std::string IPConfig::bankIP, IPConfig::bankPort;
std::string IPConfig::hornIP, IPConfig::hornPort;
std::string IPConfig::taskIP, IPConfig::taskPort;

namespace {

void Fill(std::string& value, const char* key, const char* shipped) {
  if (value.empty())
    value = Settings::Instance().GetString(std::string("ipConfig.") + key, shipped);
}

}  // namespace

void IPConfig::LoadSettings() {
  Fill(loginIP, "loginIP", "127.0.0.1");
  Fill(loginPort, "loginPort", "9009");
  Fill(bankIP, "bankIP", "127.0.0.1");
  Fill(bankPort, "bankPort", "8003");
  Fill(hornIP, "hornIP", "127.0.0.1");
  Fill(hornPort, "hornPort", "16090");
  Fill(taskIP, "taskIP", "127.0.0.1");
  Fill(taskPort, "taskPort", "16058");
}

void IPConfig::InitIPConfig() {
  LoadSettings();
  TCPClientMgr& manager = TCPClientMgr::Instance();
  manager.ClearIpPool();
  manager.AddIpToPool(SocketType_Login, loginIP, loginPort);
  manager.AddIpToPool(SocketType_Bank, bankIP, bankPort);
  manager.AddIpToPool(SocketType_Horn, hornIP, hornPort);
  manager.AddIpToPool(SocketType_Task, taskIP, taskPort);
}

}  // namespace quill

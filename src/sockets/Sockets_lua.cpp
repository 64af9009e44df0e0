// The game-server connections as scripts reach them: the socket types, PacketInfo and
// CProtoInfo, NetPacketCenter, WebClientUnit, WebClientGroup with its IPInfo records,
// TCPClientMgr and IPConfig. Bodies cross as Lua strings, embedded zeros intact.
#include "lua/Bind.h"
#include "sockets/CProtoInfo.h"
#include "sockets/IPConfig.h"
#include "sockets/NetPacketCenter.h"
#include "sockets/TCPClientMgr.h"

namespace quill {
QUILL_LUA_BINDINGS(Sockets) {
  m.Enum<enSocketType>("enSocketType", {{"SocketType_Login", SocketType_Login},
                                        {"SocketType_Room", SocketType_Room},
                                        {"SocketType_Horn", SocketType_Horn},
                                        {"SocketType_Bank", SocketType_Bank},
                                        {"SocketType_Task", SocketType_Task},
                                        {"SocketType_Short", SocketType_Short},
                                        {"SocketType_Count", SocketType_Count}});
  m.Enum<ConnectState>("ConnectState", {{"None", ConnectState::None},
                                        {"Connecting", ConnectState::Connecting},
                                        {"ConnectSuccess", ConnectState::ConnectSuccess},
                                        {"ConnectFail", ConnectState::ConnectFail},
                                        {"ConnectError", ConnectState::ConnectError}});
  m.Enum<SocketGroupStatus>("SocketGroupStatus", {{"WaitForAwake", SocketGroupStatus::WaitForAwake},
                                                  {"StartConnect", SocketGroupStatus::StartConnect},
                                                  {"NormalUse", SocketGroupStatus::NormalUse},
                                                  {"TimeOut", SocketGroupStatus::TimeOut}});

  m.Class<PacketInfo>("PacketInfo")
      .Constructor<>()
      .Factory([](int cmdID, double timestamp, std::optional<std::vector<std::uint8_t>> packet,
                  int socket) {
        return std::make_shared<PacketInfo>(cmdID, static_cast<std::int64_t>(timestamp),
                                            std::move(packet), socket);
      })
      .Property("TimeStamp", &PacketInfo::TimeStamp)
      .Property("CmdID", &PacketInfo::CmdID)
      .Property("PacketBytes", &PacketInfo::PacketBytes)
      .Property("SocketType", &PacketInfo::SocketType)
      .Method("ToString", &PacketInfo::ToString);

  m.Class<CProtoInfo>("CProtoInfo")
      .Constructor<>()
      .Factory([](int msgID, std::vector<std::uint8_t> body, bool isEncrypt) {
        return std::make_shared<CProtoInfo>(static_cast<std::uint16_t>(msgID), std::move(body),
                                            isEncrypt);
      })
      .Property("MsgID", &CProtoInfo::MsgID)
      .Property("IsEncrypt", &CProtoInfo::IsEncrypt)
      .Property("Key", &CProtoInfo::Key);

  m.StaticClass("NetPacketCenter")
      .Static("RegistLuaReceiveFunc", &NetPacketCenter::RegistLuaReceiveFunc)
      .Static("RegistLuaReceiveFuncWeb", &NetPacketCenter::RegistLuaReceiveFuncWeb)
      .Static("RegistLuaClass", [](const lua::Value&) {})
      .Static("RegisterRequest",
              [](int cmd, lua::Function f) {
                NetPacketCenter::RegisterRequest(cmd, PacketListener(std::move(f)));
              })
      .Static("UnRegisterRequest",
              [](int cmd, lua::Function f) {
                NetPacketCenter::UnRegisterRequest(cmd, PacketListener(std::move(f)));
              })
      .Static("GetPacketRegister",
              [](int cmd) -> std::optional<int> {
                const auto* listeners = NetPacketCenter::GetPacketRegister(cmd);
                if (!listeners) return std::nullopt;
                return static_cast<int>(listeners->size());
              })
      .Static("MessageDispatch",
              [](std::shared_ptr<PacketInfo> data) { NetPacketCenter::MessageDispatch(data); })
      .Static("MessageDispatchWeb", &NetPacketCenter::MessageDispatchWeb)
      .Static("RemoveReflect",
              [](int msgID, int socketType) {
                NetPacketCenter::RemoveReflect(msgID, static_cast<enSocketType>(socketType));
              })
      .Static("test", &NetPacketCenter::test);

  m.Class<IPInfo>("IPInfo")
      .Property("index", &IPInfo::index)
      .Property("ip", &IPInfo::ip)
      .Property("port", &IPInfo::port)
      .Property("ipUsed", &IPInfo::ipUsed);

  m.Class<WebClientUnit>("WebClientUnit")
      .Factory([](int socketType) { return std::make_shared<WebClientUnit>(socketType); })
      .Property("socketGroupIPInfo", &WebClientUnit::socketGroupIPInfo)
      .Property("sendHeatBeat", &WebClientUnit::sendHeatBeat)
      .Property("isConnect", &WebClientUnit::isConnect)
      .Property("socketType", &WebClientUnit::socketType)
      .Property("connectState", &WebClientUnit::connectState)
      .Method("SetSocketErrorCallBack", &WebClientUnit::SetSocketErrorCallBack)
      .Method("SetCbOnReceiveProto", &WebClientUnit::SetCbOnReceiveProto)
      .Method("SetCbOnSendProto", &WebClientUnit::SetCbOnSendProto)
      .Method("BeginConnect", &WebClientUnit::BeginConnect)
      .Method("SendPacket", &WebClientUnit::SendPacket)
      .Method("Update", &WebClientUnit::Update)
      .Method("Close", &WebClientUnit::Close)
      .Method("ClearIPInfo", &WebClientUnit::ClearIPInfo);

  m.Class<WebClientGroup>("WebClientGroup")
      .Factory([](int socketType) { return std::make_shared<WebClientGroup>(socketType); })
      .Property("socketType", &WebClientGroup::socketType)
      .Property("status", &WebClientGroup::status)
      .Property("isConnect", &WebClientGroup::isConnect)
      .Method("Clone", &WebClientGroup::Clone)
      .Method("AddIPToPool", &WebClientGroup::AddIPToPool)
      .Method("ClearIpPool", &WebClientGroup::ClearIpPool)
      .Method("SetAliveCount", &WebClientGroup::SetAliveCount)
      .Method("SetCbOnSocketError", &WebClientGroup::SetCbOnSocketError)
      .Method("BeginConnect", &WebClientGroup::BeginConnect)
      .Method("StartHeatBeat", &WebClientGroup::StartHeatBeat)
      .Method("SendPacket", &WebClientGroup::SendPacket)
      .Method("Update", &WebClientGroup::Update)
      .Method("CloseAll", &WebClientGroup::CloseAll);

  m.Class<TCPClientMgr>("TCPClientMgr")
      .StaticProperty("Instance", [] { return &TCPClientMgr::Instance(); })
      // Reading a callback tells whether one is set.
      .Property(
          "OnSocketHasError", [](const TCPClientMgr& t) { return bool(t.OnSocketHasError); },
          [](TCPClientMgr& t, TCPClientMgr::DelegateSocketError f) {
            t.OnSocketHasError = std::move(f);
          })
      .Property(
          "OnSocketConnectResult",
          [](const TCPClientMgr& t) { return bool(t.OnSocketConnectResult); },
          [](TCPClientMgr& t, TCPClientMgr::DelegateSocketConnect f) {
            t.OnSocketConnectResult = std::move(f);
          })
      .Method(
          "ClearIpPool", [](TCPClientMgr& t) { t.ClearIpPool(); },
          [](TCPClientMgr& t, int socketType) { t.ClearIpPool(socketType); })
      .Method("AddIpToPool", &TCPClientMgr::AddIpToPool)
      .Method("ConnectSocket", &TCPClientMgr::ConnectSocket)
      .Method("CloseSocket", &TCPClientMgr::CloseSocket)
      .Method(
          "SendPacket",
          [](TCPClientMgr& t, int cmd, int type, std::optional<std::vector<int>> ids) {
            t.SendPacket(cmd, type, ids);
          },
          [](TCPClientMgr& t, int cmd, const std::string& body, int type,
             std::optional<std::vector<int>> ids) {
            t.SendPacket(cmd, std::vector<std::uint8_t>(body.begin(), body.end()), type, ids);
          })
      .Method("SocketConnected", &TCPClientMgr::SocketConnected)
      .Method("StartHeatBeat", &TCPClientMgr::StartHeatBeat)
      .Method("GetGroup", &TCPClientMgr::GetGroup)
      .Method("Update", &TCPClientMgr::Update)
      .Method("OnDestroy", &TCPClientMgr::OnDestroy)
      .Method("test", &TCPClientMgr::test);

  m.StaticClass("IPConfig")
      .StaticProperty(
          "loginIP", [] { return IPConfig::loginIP; },
          [](const std::string& v) { IPConfig::loginIP = v; })
      .StaticProperty(
          "loginPort", [] { return IPConfig::loginPort; },
          [](const std::string& v) { IPConfig::loginPort = v; })
      .StaticProperty(
          "bankIP", [] { return IPConfig::bankIP; },
          [](const std::string& v) { IPConfig::bankIP = v; })
      .StaticProperty(
          "bankPort", [] { return IPConfig::bankPort; },
          [](const std::string& v) { IPConfig::bankPort = v; })
      .StaticProperty(
          "hornIP", [] { return IPConfig::hornIP; },
          [](const std::string& v) { IPConfig::hornIP = v; })
      .StaticProperty(
          "hornPort", [] { return IPConfig::hornPort; },
          [](const std::string& v) { IPConfig::hornPort = v; })
      .StaticProperty(
          "taskIP", [] { return IPConfig::taskIP; },
          [](const std::string& v) { IPConfig::taskIP = v; })
      .StaticProperty(
          "taskPort", [] { return IPConfig::taskPort; },
          [](const std::string& v) { IPConfig::taskPort = v; });
}

}  // namespace quill

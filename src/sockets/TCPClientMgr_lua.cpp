// TCPClientMgr as scripts reach it: one socket group per socket type. Bodies cross as Lua
// strings, embedded zeros intact.
#include "lua/Bind.h"
#include "sockets/TCPClientMgr.h"

// The socket manager lives as long as the client's World, longer than any Lua state in it.
QUILL_LUA_OUTLIVES_STATES(quill::sockets::TCPClientMgr);

namespace quill::sockets {

// Members with a single plain signature are bound by pointer. ClearIpPool and SendPacket go
// through lambdas because each has two forms for scripts.
QUILL_LUA_BINDINGS(Sockets) {
  // No Factory is declared, unlike for WebClientGroup, so scripts get the one existing manager
  // through Instance and not one of their own. It crosses as a raw pointer, which is why its
  // lifetime is declared above.
  m.Class<TCPClientMgr>("TCPClientMgr")
      .Doc("the scripts' entry to the game servers: one socket group per socket type")
      .StaticProperty("Instance", [] { return &TCPClientMgr::Instance(); })
      .Doc("the socket manager")
      // Reading a callback tells whether one is set.
      .Property(
          "OnSocketHasError", [](const TCPClientMgr& t) { return bool(t.OnSocketHasError); },
          [](TCPClientMgr& t, TCPClientMgr::DelegateSocketError f) {
            // Assigning replaces the function set before. Since reading gives only a bool, a
            // script that wants to chain handlers must keep the earlier function itself.
            t.OnSocketHasError = std::move(f);
          })
      .Doc(
          "f(group): a group lost its connections or a packet could not be sent; reads as whether "
          "one is set")
      .Property(
          "OnSocketConnectResult",
          [](const TCPClientMgr& t) { return bool(t.OnSocketConnectResult); },
          [](TCPClientMgr& t, TCPClientMgr::DelegateSocketConnect f) {
            // The same rule of one handler at a time holds here. The handler has to look at the
            // group to learn the outcome, as being called does not by itself mean success.
            t.OnSocketConnectResult = std::move(f);
          })
      .Doc(
          "f(group): the result of each connect request (group.isConnect); reads as whether one is "
          "set")
      .Method(
          "ClearIpPool", [](TCPClientMgr& t) { t.ClearIpPool(); },
          [](TCPClientMgr& t, int socketType) { t.ClearIpPool(socketType); })
      .Doc("ClearIpPool([socketType]): empties the pool of every group, or of one")
      .Method("AddIpToPool", &TCPClientMgr::AddIpToPool)
      .Doc("AddIpToPool(socketType, ip, port)")
      .Method("ConnectSocket", &TCPClientMgr::ConnectSocket)
      .Doc("ConnectSocket(socketType, count): connects with that many parallel connections")
      .Method("CloseSocket", &TCPClientMgr::CloseSocket)
      .Doc("closes every connection of the type")
      .Method(
          "SendPacket",
          [](TCPClientMgr& t, int cmd, int type, std::optional<std::vector<int>> ids) {
            // The form for a command without a body. The ids are handed on as they came, so an
            // absent list and an empty one stay distinct for the manager.
            t.SendPacket(cmd, type, ids);
          },
          [](TCPClientMgr& t, int cmd, const std::string& body, int type,
             std::optional<std::vector<int>> ids) {
            // The copy goes by the string's length and not by a terminator: "a\0b" becomes the
            // three bytes 97, 0, 98. The command id is not part of the body; WebClientUnit puts it
            // in front as four bytes, so these three leave as a seven-byte message.
            t.SendPacket(cmd, std::vector<std::uint8_t>(body.begin(), body.end()), type, ids);
          })
      .Doc(
          "SendPacket(cmd, [body,] socketType, replyIds): reply ids show the wait overlay up to 10 "
          "s")
      .Method("SocketConnected", &TCPClientMgr::SocketConnected)
      .Doc("whether the type is connected")
      .Method("StartHeatBeat", &TCPClientMgr::StartHeatBeat)
      .Doc("marks heartbeats as wanted on the type's connections")
      .Method("GetGroup", &TCPClientMgr::GetGroup)
      .Doc("the WebClientGroup of the type, or nil")
      .Method("Update", &TCPClientMgr::Update)
      .Doc("the per-frame step of every group (the host runs it)")
      .Method("OnDestroy", &TCPClientMgr::OnDestroy)
      .Doc("clears both callbacks and closes every group")
      .Method("test", &TCPClientMgr::test)
      .Doc("NetPacketCenter.test");
}

}  // namespace quill::sockets

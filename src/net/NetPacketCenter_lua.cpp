// NetPacketCenter as scripts reach it: the receive functions, the listeners per command and
// dispatch by hand.
#include "lua/Bind.h"
#include "net/NetPacketCenter.h"

namespace quill::net {

QUILL_LUA_BINDINGS(Sockets) {
  m.StaticClass("NetPacketCenter")
      .Doc("where every received packet reaches its listeners and the scripts' receive function")
      .Static("RegistLuaReceiveFunc", &NetPacketCenter::RegistLuaReceiveFunc)
      .Doc("sets the packet receive function f(cmdID, socketType, body); nil clears it")
      .Static("RegistLuaReceiveFuncWeb", &NetPacketCenter::RegistLuaReceiveFuncWeb)
      .Doc("sets the web receive function f(msgID, text); nil clears it")
      .Static("RegistLuaClass", [](const lua::Value&) {})
      .Doc("accepted for old scripts; does nothing")
      .Static("RegisterRequest",
              [](int cmd, lua::Function f) {
                NetPacketCenter::RegisterRequest(cmd, PacketListener(std::move(f)));
              })
      .Doc("adds f(packet) as a listener of the command, called before the receive function")
      .Static("UnRegisterRequest",
              [](int cmd, lua::Function f) {
                NetPacketCenter::UnRegisterRequest(cmd, PacketListener(std::move(f)));
              })
      .Doc("removes the last added occurrence of f from the command's listeners")
      .Static("GetPacketRegister",
              [](int cmd) -> std::optional<int> {
                const auto* listeners = NetPacketCenter::GetPacketRegister(cmd);
                if (!listeners) return std::nullopt;
                return static_cast<int>(listeners->size());
              })
      .Doc("the number of listeners of the command, or nil when it never had any")
      .Static("MessageDispatch",
              [](std::shared_ptr<PacketInfo> data) { NetPacketCenter::MessageDispatch(data); })
      .Doc("delivers a packet as if it had been received")
      .Static("MessageDispatchWeb", &NetPacketCenter::MessageDispatchWeb)
      .Doc("calls the web receive function with (msgID, text) when the text is not nil")
      .Static("RemoveReflect",
              [](int msgID, int socketType) {
                NetPacketCenter::RemoveReflect(msgID, static_cast<enSocketType>(socketType));
              })
      .Doc("forgets the record type of a command on a socket type")
      .Static("test", &NetPacketCenter::test)
      .Doc("hands the bytes to the receive function as command 55555 of socket type 1");
}

}  // namespace quill::net

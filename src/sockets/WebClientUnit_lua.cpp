// WebClientUnit as scripts reach it: one WebSocket connection to one game server address.
// Bodies cross as Lua strings, embedded zeros intact.
#include "lua/Bind.h"
#include "sockets/WebClientUnit.h"

namespace quill::sockets {

QUILL_LUA_BINDINGS(Sockets) {
  m.Class<WebClientUnit>("WebClientUnit")
      .Doc("one WebSocket connection to one game server address")
      .Factory([](int socketType) { return std::make_shared<WebClientUnit>(socketType); })
      .Doc("WebClientUnit.New(socketType): an unconnected unit")
      .Property("socketGroupIPInfo", &WebClientUnit::socketGroupIPInfo)
      .Doc("the IPInfo this unit holds, or nil")
      .Property("sendHeatBeat", &WebClientUnit::sendHeatBeat)
      .Doc("whether heartbeats are wanted on this connection (the unit sends none itself)")
      .Property("isConnect", &WebClientUnit::isConnect)
      .Doc("true while the connection is open")
      .Property("socketType", &WebClientUnit::socketType)
      .Doc("the enSocketType of the unit")
      .Property("connectState", &WebClientUnit::connectState)
      .Doc("a ConnectState")
      .Method("SetSocketErrorCallBack", &WebClientUnit::SetSocketErrorCallBack)
      .Doc("f(unit) is told when an open connection is lost")
      .Method("SetCbOnReceiveProto", &WebClientUnit::SetCbOnReceiveProto)
      .Doc("f(packet) gets every received packet")
      .Method("SetCbOnSendProto", &WebClientUnit::SetCbOnSendProto)
      .Doc("kept for the owner; the unit never calls it")
      .Method("BeginConnect", &WebClientUnit::BeginConnect)
      .Doc(
          "BeginConnect(ipInfo, f): marks the address in use and connects; f(unit) gets the result")
      .Method("SendPacket", &WebClientUnit::SendPacket)
      .Doc("sends the packet as one message when open; nothing otherwise")
      .Method("Update", &WebClientUnit::Update)
      .Doc("the per-frame step: reports a loss seen since the last one")
      .Method("Close", &WebClientUnit::Close)
      .Doc("closes and forgets the connection and releases the address")
      .Method("ClearIPInfo", &WebClientUnit::ClearIPInfo)
      .Doc("releases and forgets the address, leaving the connection alone");
}

}  // namespace quill::sockets

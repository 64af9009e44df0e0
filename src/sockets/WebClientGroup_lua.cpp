// WebClientGroup as scripts reach it: the connections to one kind of game server.
#include "lua/Bind.h"
#include "sockets/WebClientGroup.h"

namespace quill::sockets {

// A script adds addresses, sets the count and the error callback if wanted, calls BeginConnect and
// then has to keep calling Update on a group it runs itself. Without Update the time-out never
// passes, and a connect that gets no answer is never reported to f.
QUILL_LUA_BINDINGS(Sockets) {
  // The factory uses make_shared because the group locks a weak pointer to itself for its
  // callbacks; without shared ownership they would find no group. The function given to
  // BeginConnect is called after success and after a time-out alike, so it should read isConnect.
  // When the group is already in use, it is called before BeginConnect returns.
  m.Class<WebClientGroup>("WebClientGroup")
      .Doc("the connections to one kind of game server: an address pool, failover, a time-out")
      .Factory([](int socketType) { return std::make_shared<WebClientGroup>(socketType); })
      .Doc("WebClientGroup.New(socketType): an idle group with an empty pool")
      .Property("socketType", &WebClientGroup::socketType)
      .Doc("the enSocketType of the group")
      .Property("status", &WebClientGroup::status)
      .Doc("a SocketGroupStatus")
      .Property("isConnect", &WebClientGroup::isConnect)
      .Doc("true when it has connections and every one is open")
      .Method("Clone", &WebClientGroup::Clone)
      .Doc("Clone(socketType): a new idle group with the same addresses")
      .Method("AddIPToPool", &WebClientGroup::AddIPToPool)
      .Doc("AddIPToPool(ip, port): appends an address")
      .Method("ClearIpPool", &WebClientGroup::ClearIpPool)
      .Doc("empties the pool")
      .Method("SetAliveCount", &WebClientGroup::SetAliveCount)
      .Doc("how many connections to keep open at once")
      .Method("SetCbOnSocketError", &WebClientGroup::SetCbOnSocketError)
      .Doc("f(group) is told when the group loses its last connection")
      .Method("BeginConnect", &WebClientGroup::BeginConnect)
      .Doc("BeginConnect(f): starts or joins a connect cycle; f(group) is told once when it ends")
      .Method("StartHeatBeat", &WebClientGroup::StartHeatBeat)
      .Doc("marks heartbeats as wanted on every connection from now on")
      .Method("SendPacket", &WebClientGroup::SendPacket)
      .Doc("sends the packet on every open connection; dropped when not connected")
      .Method("Update", &WebClientGroup::Update)
      .Doc("the per-frame step: connection reports and the connect time-out")
      .Method("CloseAll", &WebClientGroup::CloseAll)
      .Doc("closes every connection and returns the group to idle; the pool stays");
}

}  // namespace quill::sockets

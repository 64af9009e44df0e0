// PacketInfo as scripts reach it; the body crosses as a Lua string, embedded zeros intact.
#include "lua/Bind.h"
#include "net/PacketInfo.h"

namespace quill::net {

QUILL_LUA_BINDINGS(Sockets) {
  m.Class<PacketInfo>("PacketInfo")
      .Doc("one received or outgoing packet: command id, body, socket type")
      .Constructor<>()
      .Doc("an empty packet (command 0, no body)")
      .Factory([](int cmdID, double timestamp, std::optional<std::vector<std::uint8_t>> packet,
                  int socket) {
        return std::make_shared<PacketInfo>(cmdID, static_cast<std::int64_t>(timestamp),
                                            std::move(packet), socket);
      })
      .Doc("PacketInfo.New(cmdID, timestamp, body, socketType); body may be nil")
      .Property("TimeStamp", &PacketInfo::TimeStamp)
      .Doc("a stamp the producer sets: 0 from the game sockets, 1 from the web channel")
      .Property("CmdID", &PacketInfo::CmdID)
      .Doc("the command id")
      .Property("PacketBytes", &PacketInfo::PacketBytes)
      .Doc("the body as a string (zeros kept), or nil for a packet without one")
      .Property("SocketType", &PacketInfo::SocketType)
      .Doc("the enSocketType the packet came from or goes to")
      .Method("ToString", &PacketInfo::ToString)
      .Doc("\"Cmd:<id>.Socket:<type>\"");
}

}  // namespace quill::net

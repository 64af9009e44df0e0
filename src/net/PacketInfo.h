#pragma once
// One received or outgoing packet: its command id, its body (without any header) and the
// socket channel it came from or goes to. The game connections and the operator's channel
// both deliver it. Scripts see it as a shared value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill::net {

class PacketInfo {
 public:
  // A stamp the producer sets (0 from the socket units, 1 from the web channel); not
  // interpreted by the registry.
  std::int64_t TimeStamp = 0;
  std::int32_t CmdID = 0;
  // Absent for a packet made without a body; received packets always carry one.
  std::optional<std::vector<std::uint8_t>> PacketBytes;
  std::int32_t SocketType = 0;

  PacketInfo() = default;
  PacketInfo(std::int32_t _cmdID, std::int64_t _timestamp,
             std::optional<std::vector<std::uint8_t>> _packet, std::int32_t _socket)
      : TimeStamp(_timestamp),
        CmdID(_cmdID),
        PacketBytes(std::move(_packet)),
        SocketType(_socket) {}

  // "Cmd:101.Socket:2".
  std::string ToString() const;
};

}  // namespace quill::net

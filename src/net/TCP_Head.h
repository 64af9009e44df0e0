#pragma once
// Whole head of a TCP packet: info then command (81 bytes on the wire).

#include <optional>

#include "net/NetPacket.h"
#include "net/TCP_Command.h"
#include "net/TCP_Info.h"

namespace quill::net {

struct TCP_Head : NetPacketRecord<TCP_Head> {
  static constexpr const char* kRecordName = "TCP_Head";

  std::optional<TCP_Info> TCPInfo;
  std::optional<TCP_Command> CommandInfo;

  template <class Self, class Visit>
  static void Fields(Self& self, Visit& visit) {
    visit("TCPInfo", self.TCPInfo);
    visit("CommandInfo", self.CommandInfo);
  }
};

}  // namespace quill::net

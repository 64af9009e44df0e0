#pragma once
// Command part of a TCP packet head (4 bytes on the wire).

#include <cstdint>

#include "net/NetPacket.h"

namespace quill::net {

struct TCP_Command : NetPacketRecord<TCP_Command> {
  static constexpr const char* kRecordName = "TCP_Command";

  std::uint16_t wMainCmdID = 0;
  std::uint16_t wSubCmdID = 0;

  template <class Self, class Visit>
  static void Fields(Self& self, Visit& visit) {
    visit("wMainCmdID", self.wMainCmdID);
    visit("wSubCmdID", self.wSubCmdID);
  }
};

}  // namespace quill::net

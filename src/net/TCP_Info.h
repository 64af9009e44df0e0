#pragma once
// Info part of a TCP packet head (77 bytes on the wire).

#include <cstdint>
#include <optional>

#include "net/NetMessageHead.h"
#include "net/NetPacket.h"

namespace quill::net {

struct TCP_Info : NetPacketRecord<TCP_Info> {
  static constexpr const char* kRecordName = "TCP_Info";
  // Bit of cbDataKind that marks a body whose bytes went through the substitution table.
  static constexpr std::uint8_t DK_MAPPED = 0x01;

  std::uint16_t wEnPacketSize = 0;
  std::uint32_t dwClientPort = 0;
  std::int64_t ulCmdNo = 0;
  std::optional<NetMessageHead> netHead;
  std::uint8_t cbDataKind = 0;
  std::uint8_t cbCheckCode = 0;
  std::uint16_t wPacketSize = 0;

  template <class Self, class Visit>
  static void Fields(Self& self, Visit& visit) {
    visit("wEnPacketSize", self.wEnPacketSize);
    visit("dwClientPort", self.dwClientPort);
    visit("ulCmdNo", self.ulCmdNo);
    visit("netHead", self.netHead);
    visit("cbDataKind", self.cbDataKind);
    visit("cbCheckCode", self.cbCheckCode);
    visit("wPacketSize", self.wPacketSize);
  }
};

}  // namespace quill::net

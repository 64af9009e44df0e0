#pragma once
// Message head of the platform's TCP packets (59 bytes on the wire).

#include <cstdint>
#include <vector>

#include "net/NetPacket.h"

namespace quill::net {

struct NetMessageHead : NetPacketRecord<NetMessageHead> {
  static constexpr const char* kRecordName = "NetMessageHead";

  std::uint32_t dwCmdFlag = 0;
  std::uint32_t dwClientAddr = 0;
  std::uint32_t dwPackCreTime = 0;
  std::vector<std::uint8_t> szCdkeyMd5;  // 33 bytes: an MD5 in hexadecimal and a terminating zero
  std::uint32_t dwPort = 0;
  std::uint16_t dwPacketSize = 0;
  std::int64_t ulCmdNo = 0;

  template <class Self, class Visit>
  static void Fields(Self& self, Visit& visit) {
    visit("dwCmdFlag", self.dwCmdFlag);
    visit("dwClientAddr", self.dwClientAddr);
    visit("dwPackCreTime", self.dwPackCreTime);
    visit("szCdkeyMd5", self.szCdkeyMd5, PacketFieldAttribute{33});
    visit("dwPort", self.dwPort);
    visit("dwPacketSize", self.dwPacketSize);
    visit("ulCmdNo", self.ulCmdNo);
  }
};

}  // namespace quill::net

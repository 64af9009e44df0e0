#pragma once
// One packet received on the operator's channel, as the scripts' packet receive function
// gets it. Same members as the game connections' packets, so the dispatch can treat both
// alike.

#include <cstdint>
#include <vector>

namespace quill::web {

struct PacketInfo {
  std::int64_t TimeStamp = 0;
  int CmdID = 0;
  std::vector<std::uint8_t> PacketBytes;
  int SocketType = 0;
};

}  // namespace quill::web

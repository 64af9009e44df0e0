#include "net/PacketInfo.h"

namespace quill::net {

std::string PacketInfo::ToString() const {
  return "Cmd:" + std::to_string(CmdID) + ".Socket:" + std::to_string(SocketType);
}

}  // namespace quill::net

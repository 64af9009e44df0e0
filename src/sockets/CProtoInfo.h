#pragma once
// One outgoing message of the operator's encrypted channel: its message id, whether the
// body is to be encrypted, and the body.

#include <cstdint>
#include <vector>

namespace quill::sockets {

class CProtoInfo {
 public:
  std::uint16_t MsgID = 0;
  bool IsEncrypt = false;
  std::vector<std::uint8_t> Key;  // the message body

  CProtoInfo() = default;
  CProtoInfo(std::uint16_t msgID, std::vector<std::uint8_t> body, bool isEncrypt)
      : MsgID(msgID), IsEncrypt(isEncrypt), Key(std::move(body)) {}
};

}  // namespace quill::sockets

// CProtoInfo, one outgoing message of the operator's channel, as scripts reach it.
#include "lua/Bind.h"
#include "net/CProtoInfo.h"

namespace quill::net {

QUILL_LUA_BINDINGS(Sockets) {
  m.Class<CProtoInfo>("CProtoInfo")
      .Doc("one outgoing message of the operator's encrypted channel")
      .Constructor<>()
      .Doc("an empty message")
      .Factory([](int msgID, std::vector<std::uint8_t> body, bool isEncrypt) {
        return std::make_shared<CProtoInfo>(static_cast<std::uint16_t>(msgID), std::move(body),
                                            isEncrypt);
      })
      .Doc("CProtoInfo.New(msgID, body, isEncrypt)")
      .Property("MsgID", &CProtoInfo::MsgID)
      .Doc("the message id (16 bits)")
      .Property("IsEncrypt", &CProtoInfo::IsEncrypt)
      .Doc("whether the body is sent encrypted")
      .Property("Key", &CProtoInfo::Key)
      .Doc("the message body");
}

}  // namespace quill::net

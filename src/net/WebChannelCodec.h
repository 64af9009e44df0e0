#pragma once
// The operator channel's message: the masked 14-byte ProtocolHeader, then the body, plain
// or AES-encrypted. BufferSize always counts the plain body.
// A byte format of the web service kept with the other packet formats, so that its fuzzer
// builds without the HTTP and WebSocket stack.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/CryptoHelper.h"
#include "net/PacketInfo.h"
#include "net/ProtocolHeader.h"

namespace quill::net {

class WebChannelCodec {
 public:
  // Empty when the body cannot be encrypted (an AES setting of the wrong length) or is
  // longer than a header can count.
  static std::optional<base::Bytes> Encode(std::uint16_t msgId, std::span<const std::uint8_t> body,
                                           bool encrypt, const base::CryptoHelper& crypt,
                                           const HeaderKeys& keys = HeaderKeys::Current());

  // One received message as a packet (command MsgID, stamp 1, socket type 1, the first
  // BufferSize body bytes as received: an encrypted body is passed on encrypted, as the
  // scripts expect). Empty with `error` "ProtocolHeader Error" (shorter than a header,
  // wrong mark) or "ConvertPackage Error" (BufferSize negative or beyond the message).
  static std::optional<PacketInfo> ConvertPackage(std::span<const std::uint8_t> data,
                                                  std::string& error,
                                                  const HeaderKeys& keys = HeaderKeys::Current());
};

}  // namespace quill::net

#include "net/WebChannelCodec.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quill::net {

std::optional<base::Bytes> WebChannelCodec::Encode(std::uint16_t msgId,
                                                   std::span<const std::uint8_t> body, bool encrypt,
                                                   const base::CryptoHelper& crypt,
                                                   const HeaderKeys& keys) {
  if (body.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 16))
    return std::nullopt;
  const ProtocolHeader header(msgId, static_cast<std::int32_t>(body.size()), encrypt, keys);
  const auto head = header.Info2Bytes(keys);
  base::Bytes message(head.begin(), head.end());
  if (encrypt) {
    const auto cipher = crypt.AesEncrypt(base::Bytes(body.begin(), body.end()), crypt.AesKey());
    if (!cipher) return std::nullopt;
    message.insert(message.end(), cipher->begin(), cipher->end());
  } else {
    message.insert(message.end(), body.begin(), body.end());
  }
  return message;
}

std::optional<PacketInfo> WebChannelCodec::ConvertPackage(std::span<const std::uint8_t> data,
                                                          std::string& error,
                                                          const HeaderKeys& keys) {
  constexpr auto kHead = static_cast<std::size_t>(ProtocolHeader::NetHeaderSize);
  if (data.size() < kHead) {
    error = "ProtocolHeader Error";
    return std::nullopt;
  }
  // Bytes2Info unmasks in place, so it gets a copy and the caller's data stays as it was.
  std::array<std::uint8_t, kHead> head{};
  std::copy_n(data.begin(), kHead, head.begin());
  ProtocolHeader header;
  if (!header.Bytes2Info(head, keys)) {
    error = "ProtocolHeader Error";
    return std::nullopt;
  }
  // The length check above keeps the subtraction from wrapping. A 20-byte message leaves 6 bytes,
  // so BufferSize 6 passes and 7 fails.
  if (header.BufferSize < 0 || data.size() - kHead < static_cast<std::size_t>(header.BufferSize)) {
    error = "ConvertPackage Error";
    return std::nullopt;
  }
  PacketInfo packet;
  packet.CmdID = header.MsgID;
  packet.TimeStamp = 1;
  packet.SocketType = 1;
  packet.PacketBytes.emplace(data.begin() + kHead, data.begin() + kHead + header.BufferSize);
  return packet;
}

}  // namespace quill::net

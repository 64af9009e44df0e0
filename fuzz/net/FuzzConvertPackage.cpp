// Any received channel message through ConvertPackage: a refusal names one of its two
// reasons, an accepted packet's body is exactly the header's BufferSize bytes of the
// message, and encoding that body again gives a message that converts to the same packet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/WebChannelCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quill::base::CryptoHelper crypt("0123456789abcdef", "fedcba9876543210",
                                               "signsalt123");
  const auto& keys = quill::net::HeaderKeys::Defaults();
  const std::vector<std::uint8_t> message(data, data + size);
  std::string error;
  const auto packet = quill::net::WebChannelCodec::ConvertPackage(message, error, keys);
  if (!packet) {
    if (error != "ProtocolHeader Error" && error != "ConvertPackage Error") __builtin_trap();
    return 0;
  }
  // A converted message always carries its body, empty or not.
  if (!packet->PacketBytes) __builtin_trap();
  const auto& body = *packet->PacketBytes;
  if (body.size() + 14 > size) __builtin_trap();
  if (!std::equal(body.begin(), body.end(), data + 14)) __builtin_trap();
  const auto again = quill::net::WebChannelCodec::Encode(static_cast<std::uint16_t>(packet->CmdID),
                                                         body, false, crypt, keys);
  if (!again) __builtin_trap();
  const auto back = quill::net::WebChannelCodec::ConvertPackage(*again, error, keys);
  if (!back || back->CmdID != packet->CmdID || back->PacketBytes != packet->PacketBytes)
    __builtin_trap();
  return 0;
}

// Incoming packets of any content and size through the stream coder's restore and the
// stateless unmapper; a packet encoded by a stream must restore to its plain bytes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "net/NetBufferCoder.h"
#include "net/TCP_Info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  quill::net::NetBufferCoder::C_6602 coder;
  coder.m_cbRecvRound = data[0];
  coder.m_dwRecvXorKey = data[1] * 0x01010101u;
  std::vector<std::uint8_t> packet(data + 2, data + size);
  try {
    coder.CrevasseBuffer(packet, static_cast<std::uint16_t>(packet.size()));
  } catch (const std::invalid_argument&) {
  }

  std::vector<std::uint8_t> body(data + 2, data + size);
  quill::net::TCP_Info head;
  head.cbDataKind = data[0];
  head.cbCheckCode = data[1];
  quill::net::NetBufferCoder::C_6603::UnmapperBuffer(body, head);

  // Encode then restore on a fresh pair of streams.
  if (size >= 6 && size <= 0xFFF0) {
    quill::net::NetBufferCoder::C_6602 stream;
    std::vector<std::uint8_t> opening(8, 0);
    stream.EncryptBuffer(opening, 0);
    stream.m_cbRecvRound = stream.m_cbSendRound;
    stream.m_dwRecvXorKey = stream.m_dwSendXorKey;
    const std::vector<std::uint8_t> plain(data + 2, data + size);
    std::vector<std::uint8_t> wire = plain;
    const auto n = stream.EncryptBuffer(wire, 0);
    stream.CrevasseBuffer(wire, n);
    for (std::size_t i = 4; i < plain.size(); ++i)
      if (wire[i] != plain[i]) __builtin_trap();
  }
  return 0;
}

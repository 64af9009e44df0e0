#include "net/NetBufferCoder.h"

#include <stdexcept>
#include <string>

#include "base/FilesLog.h"

namespace quill::net {
namespace {

constexpr std::uint32_t kSendMapSeed = 0x51C0FFEEu;

// Fisher-Yates from the top, driven by the 32-bit LCG x' = x * 1664525 + 1013904223
// seeded with kSendMapSeed; index j = (x' >> 8) mod (i + 1).
constexpr std::array<std::uint8_t, 256> MakeSendByteMap() {
  std::array<std::uint8_t, 256> map{};
  // Start from the identity. The swaps below only reorder it, so each value stays present exactly
  // once, which Invert relies on.
  for (int i = 0; i < 256; ++i) map[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::uint32_t state = kSendMapSeed;
  for (int i = 255; i > 0; --i) {
    state = state * 1664525u + 1013904223u;
    // The shift drops the low bits, which have short periods in an LCG modulo 2^32.
    const auto j = static_cast<std::size_t>((state >> 8) % static_cast<std::uint32_t>(i + 1));
    const std::uint8_t t = map[static_cast<std::size_t>(i)];
    map[static_cast<std::size_t>(i)] = map[j];
    map[j] = t;
  }
  return map;
}

constexpr std::array<std::uint8_t, 256> Invert(const std::array<std::uint8_t, 256>& map) {
  std::array<std::uint8_t, 256> inverse{};
  for (int i = 0; i < 256; ++i)
    inverse[map[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(i);
  return inverse;
}

constexpr auto kSendMap = MakeSendByteMap();
constexpr auto kRecvMap = Invert(kSendMap);

// Little-endian whatever the host order: bytes 01 02 03 04 give 0x04030201. Store32 is the exact
// reverse.
std::uint32_t Load32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Store32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Bytes needed to bring `n` to a multiple of 4.
std::size_t PadTo4(std::size_t n) {
  return n % 4 == 0 ? 0 : 4 - n % 4;
}

}  // namespace

const std::array<std::uint8_t, 256> NetBufferCoder::g_SendByteMap = kSendMap;
const std::array<std::uint8_t, 256> NetBufferCoder::g_RecvByteMap = kRecvMap;

std::int64_t NetBufferCoder::GetTimeStamp(std::span<const std::uint8_t> buffer) {
  if (buffer.size() < 12) throw std::invalid_argument("GetTimeStamp needs at least 12 bytes");
  std::uint64_t v = 0;
  // Big-endian, unlike the head fields. Accumulating unsigned keeps the shifts clear of signed
  // overflow.
  for (std::size_t i = 4; i < 12; ++i) v = (v << 8) | buffer[i];
  return static_cast<std::int64_t>(v);
}

NetBufferCoder::C_6602& NetBufferCoder::C_6602::Shared() {
  // Built on first use. Every caller advances the same rounds and keys, so unrelated streams must
  // not be mixed here.
  static C_6602 shared;
  return shared;
}

std::uint8_t NetBufferCoder::C_6602::MapSendByte(std::uint8_t cbData) {
  // The round shifts the table index modulo 256: byte 250 in round 9 looks up entry 3. The step of
  // 3 is odd, so the round takes all 256 values before repeating.
  const std::uint8_t mapped = kSendMap[static_cast<std::uint8_t>(cbData + m_cbSendRound)];
  m_cbSendRound = static_cast<std::uint8_t>(m_cbSendRound + 3);
  return mapped;
}

std::uint8_t NetBufferCoder::C_6602::MapRecvByte(std::uint8_t cbData) {
  // Look up first, then subtract the round: entry 3 in round 9 gives -6, which the cast turns back
  // into 250.
  const auto restored = static_cast<std::uint8_t>(kRecvMap[cbData] - m_cbRecvRound);
  m_cbRecvRound = static_cast<std::uint8_t>(m_cbRecvRound + 3);
  return restored;
}

std::uint16_t NetBufferCoder::C_6602::SeedRandMap(std::uint16_t wSeed) {
  const std::uint32_t hold = static_cast<std::uint32_t>(wSeed) * kSeedMultiplier + kSeedAddend;
  // Keeps the upper half of the 32-bit product: seed 1 gives 1103527590, whose upper 16 bits are
  // 16838.
  return static_cast<std::uint16_t>(hold >> 16);
}

// Depends on the cipher bytes alone, so both ends derive the same key. With low half 1 and high
// half 0, the chained value 0x000041C6 XOR the packet key gives 0x2E5DDBF1.
std::uint32_t NetBufferCoder::C_6602::NextXorKey(const std::uint8_t* group) {
  const auto lo = static_cast<std::uint16_t>(group[0] | (group[1] << 8));
  const auto hi = static_cast<std::uint16_t>(group[2] | (group[3] << 8));
  const std::uint32_t chained =
      (static_cast<std::uint32_t>(SeedRandMap(hi)) << 16) | SeedRandMap(lo);
  return chained ^ static_cast<std::uint32_t>(g_dwPacketKey);
}

void NetBufferCoder::C_6602::SetHeadCmdInfo(std::span<std::uint8_t> data, std::uint8_t cbVersion,
                                            std::uint8_t cbCheckCode, std::uint16_t wPacketSize) {
  if (data.size() < 4) throw std::invalid_argument("SetHeadCmdInfo needs at least 4 bytes");
  data[0] = cbVersion;
  data[1] = cbCheckCode;
  data[2] = static_cast<std::uint8_t>(wPacketSize);
  data[3] = static_cast<std::uint8_t>(wPacketSize >> 8);
}

// Must run before EncryptBuffer, because bytes 4 to 7 are covered by the check code and the
// cipher.
void NetBufferCoder::C_6602::SetHeadCommandInfo(std::span<std::uint8_t> data,
                                                std::uint16_t wMainCmdID, std::uint16_t wSubCmdID) {
  if (data.size() < 8) throw std::invalid_argument("SetHeadCommandInfo needs at least 8 bytes");
  data[4] = static_cast<std::uint8_t>(wMainCmdID);
  data[5] = 1;
  data[6] = static_cast<std::uint8_t>(wSubCmdID);
  data[7] = static_cast<std::uint8_t>(wSubCmdID >> 8);
}

std::uint16_t NetBufferCoder::C_6602::EncryptBuffer(std::vector<std::uint8_t>& buffer,
                                                    std::uint16_t) {
  const bool first = m_dwSendPacketCount == 0;
  if (buffer.size() < 4)
    throw std::invalid_argument("EncryptBuffer: a packet has at least its 4 info bytes");
  // Checked before any state changes, so a rejected packet leaves the stream where it was. Padding
  // is not counted since it is cut off again.
  if (buffer.size() + (first ? 4 : 0) > 0xFFFF)
    throw std::invalid_argument("EncryptBuffer: packet of " + std::to_string(buffer.size()) +
                                " bytes does not fit the 16-bit size");
  std::size_t size = buffer.size();
  const std::size_t pad = PadTo4(size - 4);
  buffer.resize(size + pad, 0);

  std::uint8_t sum = 0;
  if (size >= 5) {
    // Sum the plain byte before replacing it. The loop stops at the unpadded size, so padding
    // neither enters the sum nor advances the round; CrevasseBuffer depends on both.
    for (std::size_t i = 4; i < size; ++i) {
      sum = static_cast<std::uint8_t>(sum + buffer[i]);
      buffer[i] = MapSendByte(buffer[i]);
    }
  }
  // Makes the sum of plain bytes and check code 0 modulo 256: bytes 1, 2, 3 give 250.
  const auto checkCode = static_cast<std::uint8_t>(0 - sum);

  // The first send also clears the receive key, restarting the receiving chain. The rounds are
  // left alone.
  if (first) {
    m_dwSendXorKey = 0;
    m_dwRecvXorKey = 0;
  }
  std::uint32_t key = m_dwSendXorKey;
  for (std::size_t offset = 4; offset + 4 <= buffer.size(); offset += 4) {
    std::uint8_t* group = buffer.data() + offset;
    Store32(group, Load32(group) ^ key);
    // Taken after the store, since the next key comes from cipher text.
    key = NextXorKey(group);
  }

  if (first) {
    // Four zero bytes after the head tell the peer that the stream starts with key 0.
    const std::size_t at = std::min<std::size_t>(CMD_HEAD_SIZE, size);
    buffer.insert(buffer.begin() + static_cast<std::ptrdiff_t>(at), 4, 0);
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(size + 4), buffer.end(), 0);
    size += 4;
  }
  buffer.resize(size);

  // Written last because the size is final only after the insertion and the trim.
  SetHeadCmdInfo(buffer, 1, checkCode, static_cast<std::uint16_t>(size));
  ++m_dwSendPacketCount;
  m_dwSendXorKey = key;
  return static_cast<std::uint16_t>(size);
}

std::uint16_t NetBufferCoder::C_6602::CrevasseBuffer(std::vector<std::uint8_t>& buffer,
                                                     std::uint16_t wDataSize) {
  if (wDataSize < 4 || buffer.size() != wDataSize)
    throw std::invalid_argument("CrevasseBuffer: expected a packet of exactly " +
                                std::to_string(wDataSize) + " bytes (at least 4), got " +
                                std::to_string(buffer.size()));
  const std::size_t size = wDataSize;
  const std::size_t pad = PadTo4(size);
  buffer.resize(size + pad, 0);

  const std::size_t groups = (size + pad - 4) / 4;
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint8_t* group = buffer.data() + 4 + 4 * g;
    if (pad > 0 && g + 1 == groups) {
      // The sender dropped the cipher text of its zero padding; it equals the key's bytes.
      std::uint8_t keyBytes[4];
      Store32(keyBytes, m_dwRecvXorKey);
      for (std::size_t k = 0; k < pad; ++k) buffer[size + k] = keyBytes[4 - pad + k];
    }
    const std::uint32_t next = NextXorKey(group);
    Store32(group, Load32(group) ^ m_dwRecvXorKey);
    m_dwRecvXorKey = next;
  }

  auto check = buffer[1];
  if (size > 4) {
    for (std::size_t i = 4; i < size; ++i) {
      buffer[i] = MapRecvByte(buffer[i]);
      check = static_cast<std::uint8_t>(check + buffer[i]);
    }
  }
  if (check != 0) base::FilesLog::Error("校验码错误!");
  buffer.resize(size);
  return wDataSize;
}

bool NetBufferCoder::C_6603::MapperBuffer(std::vector<std::uint8_t>& buffer, int startIndex,
                                          TCP_Info& head) {
  std::uint8_t sum = 0;
  // A negative start counts as 0; a start at or past the end changes no bytes and gives check code
  // 0.
  for (std::size_t i = static_cast<std::size_t>(std::max(startIndex, 0)); i < buffer.size(); ++i) {
    sum = static_cast<std::uint8_t>(sum + buffer[i]);
    buffer[i] = kSendMap[buffer[i]];
  }
  head.cbDataKind |= TCP_Info::DK_MAPPED;
  head.cbCheckCode = static_cast<std::uint8_t>(0 - sum);
  return true;
}

// Works from byte 0, so it matches buffers mapped with startIndex 0. DK_MAPPED stays set, so a
// second call would substitute again.
bool NetBufferCoder::C_6603::UnmapperBuffer(std::vector<std::uint8_t>& buffer, TCP_Info& head) {
  if ((head.cbDataKind & TCP_Info::DK_MAPPED) == 0) return true;
  std::uint8_t check = head.cbCheckCode;
  for (auto& b : buffer) {
    b = kRecvMap[b];
    check = static_cast<std::uint8_t>(check + b);
  }
  head.cbCheckCode = check;
  return check == 0;
}

}  // namespace quill::net

#include "net/ProtocolHeader.h"

#include <chrono>
#include <cstring>
#include <string>

#include "base/HexText.h"
#include "engine/runtime/World.h"
#include "host/Settings.h"

namespace quill::net {
namespace {

constexpr HeaderKeys kDefaultKeys{
    {0x51, 0x4C, 0x48},  // "QLH"
    {0x3A, 0x97, 0x5E, 0xC1, 0x08, 0x6D, 0xF2, 0x24, 0xB9, 0x7F, 0x13, 0xE6, 0x4B, 0xA0},
};

void PutLittleEndian(std::uint8_t* at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLittleEndian(const std::uint8_t* at, int bytes) {
  std::uint32_t v = 0;
  // Starts at the highest byte: {0x2C, 0x01} gives 0x01, then 0x012C, which is 300.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | at[i];
  return v;
}

}  // namespace

const HeaderKeys& HeaderKeys::Defaults() {
  return kDefaultKeys;
}

bool HeaderKeys::Parse(std::string_view markHex, std::string_view keyHex, HeaderKeys& out) {
  out = kDefaultKeys;
  const bool markOk = base::ParseHex(markHex, out.mark);
  const bool keyOk = base::ParseHex(keyHex, out.key);
  return markOk && keyOk;
}

ProtocolHeader::ProtocolHeader() {
  Clear();
}

ProtocolHeader::ProtocolHeader(std::uint16_t msgid, std::int32_t size, bool encrypt,
                               const HeaderKeys& keys)
    : CurTick(TickCount()), BufferSize(size), Mark(keys.mark), Encrypt(encrypt), MsgID(msgid) {}

void ProtocolHeader::Clear() {
  MsgID = 0;
  CurTick = TickCount();
  BufferSize = 0;
  Encrypt = false;
  Mark = {0, 0, 0};
}

std::array<std::uint8_t, ProtocolHeader::NetHeaderSize> ProtocolHeader::Info2Bytes(
    const HeaderKeys& keys) const {
  std::array<std::uint8_t, NetHeaderSize> b{};
  PutLittleEndian(&b[0], static_cast<std::uint32_t>(CurTick), 4);
  PutLittleEndian(&b[4], static_cast<std::uint32_t>(BufferSize), 4);
  std::memcpy(&b[8], keys.mark.data(), 3);
  b[11] = Encrypt ? 1 : 0;
  PutLittleEndian(&b[12], MsgID, 2);
  // XOR is its own inverse, so Bytes2Info runs the same loop to unmask.
  for (int i = 0; i < NetHeaderSize; ++i) b[i] ^= keys.key[i];
  return b;
}

bool ProtocolHeader::Bytes2Info(std::span<std::uint8_t> b, const HeaderKeys& keys) {
  if (b.size() < static_cast<std::size_t>(NetHeaderSize)) return false;
  for (int i = 0; i < NetHeaderSize; ++i) b[i] ^= keys.key[i];
  CurTick = static_cast<std::int32_t>(GetLittleEndian(&b[0], 4));
  BufferSize = static_cast<std::int32_t>(GetLittleEndian(&b[4], 4));
  std::memcpy(Mark.data(), &b[8], 3);
  Encrypt = b[11] != 0;
  MsgID = static_cast<std::uint16_t>(GetLittleEndian(&b[12], 2));
  // The fields are already overwritten here, even when the mark turns out wrong.
  return CheckMark(Mark, keys);
}

bool ProtocolHeader::CheckMark(std::span<const std::uint8_t> mark, const HeaderKeys& keys) {
  return mark.size() >= 3 && std::memcmp(mark.data(), keys.mark.data(), 3) == 0;
}

std::int32_t ProtocolHeader::TickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // Going through uint32 keeps the low 32 bits: 2147483648 ms, about 25 days, comes out as
  // -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

HeaderKeys HeaderKeys::Current() {
  if (!engine::World::CurrentOrNull()) return kDefaultKeys;
  const host::Settings& settings = host::Settings::Instance();
  HeaderKeys keys;
  Parse(settings.GetString("net.headerMark", base::ToHex(kDefaultKeys.mark)),
        settings.GetString("net.headerKey", base::ToHex(kDefaultKeys.key)), keys);
  return keys;
}

}  // namespace quill::net

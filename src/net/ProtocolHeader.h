#pragma once
// The 14-byte header before every packet on the operator's service channel:
//
//   offset 0  int32   CurTick      sender's millisecond tick (signed, wrapping)
//   offset 4  int32   BufferSize   length of the plain body
//   offset 8  3 bytes NetHeaderMark
//   offset 11 byte    Encrypt      1 / 0 (any non-zero byte reads as true)
//   offset 12 uint16  MsgID
//
// little-endian, and then every byte i is XORed with HeaderKey[i]. The mark and the key
// are shared with the operator's service, so they are deployment settings ("net.headerMark",
// 3 bytes, and "net.headerKey", 14 bytes, both as hexadecimal text) with fixed defaults.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quill::net {

struct HeaderKeys {
  std::array<std::uint8_t, 3> mark;
  std::array<std::uint8_t, 14> key;

  static const HeaderKeys& Defaults();
  // The deployment's values: the settings when they hold valid hexadecimal of the right
  // length, the defaults otherwise.
  static HeaderKeys Current();
  // Builds keys from hexadecimal texts; a text of the wrong length or with a non-hex digit
  // leaves that part at its default and returns false.
  static bool Parse(std::string_view markHex, std::string_view keyHex, HeaderKeys& out);
};

class ProtocolHeader {
 public:
  static constexpr int NetHeaderSize = 14;

  // Calls Clear().
  ProtocolHeader();
  ProtocolHeader(std::uint16_t msgid, std::int32_t size, bool encrypt,
                 const HeaderKeys& keys = HeaderKeys::Current());

  std::int32_t CurTick = 0;
  std::int32_t BufferSize = 0;
  std::array<std::uint8_t, 3> Mark{};
  bool Encrypt = false;
  std::uint16_t MsgID = 0;

  void Clear();
  // The laid-out, masked header. The mark written is always the deployment's mark, never `Mark`.
  std::array<std::uint8_t, NetHeaderSize> Info2Bytes(
      const HeaderKeys& keys = HeaderKeys::Current()) const;
  // Unmasks the first 14 bytes of `b` in place and fills every field from them; true when
  // the mark is right. A block shorter than 14 bytes changes nothing and gives false.
  bool Bytes2Info(std::span<std::uint8_t> b, const HeaderKeys& keys = HeaderKeys::Current());
  static bool CheckMark(std::span<const std::uint8_t> mark,
                        const HeaderKeys& keys = HeaderKeys::Current());

  // The platform's millisecond tick counter: milliseconds since boot, wrapping at 32 bits.
  static std::int32_t TickCount();
};

}  // namespace quill::net

#pragma once
// Byte coder for packets with an 8-byte head (4 info bytes, 4 command bytes) and data:
//
//   offset 0 byte    cbDataKind   (EncryptBuffer writes 1)
//   offset 1 byte    cbCheckCode  (0 - sum of the plain bytes 4..end) mod 256
//   offset 2 uint16  wPacketSize
//   offset 4 byte    low byte of the main command id, offset 5 always 1
//   offset 6 uint16  sub command id
//
// C_6602 is the stream coder: every byte from offset 4 goes through a substitution table
// whose index turns by 3 per byte, then 4-byte groups are XORed with a key chained from
// the cipher text just produced. C_6603 is the stateless variant: substitution and check
// code only, the check code kept in a TCP_Info.
//
// The table, the key-chain constants and the packet key are this protocol's; a peer must
// use the same ones. The send table is the permutation that kSendMapSeed produces with the
// shuffle in NetBufferCoder.cpp; the receive table is its inverse.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "net/TCP_Info.h"

namespace quill::net {

class NetBufferCoder {
 public:
  static const std::array<std::uint8_t, 256> g_SendByteMap;
  static const std::array<std::uint8_t, 256> g_RecvByteMap;

  // Bytes 4..11 of `buffer` as a big-endian signed 64-bit number; throws when shorter.
  static std::int64_t GetTimeStamp(std::span<const std::uint8_t> buffer);

  // The stream coder. Its state is one sending and one receiving stream; each connection
  // that uses the coder should own one, and Shared() is the process-wide one.
  class C_6602 {
   public:
    static constexpr int CMD_INFO_SIZE = 4;
    static constexpr int CMD_COMMAND_SIZE = 4;
    static constexpr int CMD_HEAD_SIZE = 8;
    static constexpr std::int32_t g_dwPacketKey = 0x2E5D9A37;
    static constexpr std::uint32_t kSeedMultiplier = 1103515245u;
    static constexpr std::uint32_t kSeedAddend = 12345u;

    std::uint8_t m_cbSendRound = 0;
    std::uint8_t m_cbRecvRound = 0;
    std::uint32_t m_dwSendXorKey = 0;
    std::uint32_t m_dwSendPacketCount = 0;
    std::uint32_t m_dwRecvXorKey = 0;

    static C_6602& Shared();

    // Encodes a whole outgoing packet in place (the vector may change length); returns the
    // packet's new size. The first packet of a stream grows by 4 bytes (the initial key,
    // zero, at offset 8). `wCommandSize` is not used. Throws std::invalid_argument for
    // packets shorter than 4 bytes or too long for the 16-bit size.
    std::uint16_t EncryptBuffer(std::vector<std::uint8_t>& buffer, std::uint16_t wCommandSize);
    // Decodes an incoming packet of exactly `wDataSize` (>= 4) bytes in place; returns
    // `wDataSize`. A wrong check code is logged ("校验码错误!"); the bytes are decoded anyway.
    std::uint16_t CrevasseBuffer(std::vector<std::uint8_t>& buffer, std::uint16_t wDataSize);

    std::uint8_t MapSendByte(std::uint8_t cbData);
    std::uint8_t MapRecvByte(std::uint8_t cbData);
    static std::uint16_t SeedRandMap(std::uint16_t wSeed);
    // The key that follows a 4-byte cipher group.
    static std::uint32_t NextXorKey(const std::uint8_t* group);
    static void SetHeadCmdInfo(std::span<std::uint8_t> data, std::uint8_t cbVersion,
                               std::uint8_t cbCheckCode, std::uint16_t wPacketSize);
    static void SetHeadCommandInfo(std::span<std::uint8_t> data, std::uint16_t wMainCmdID,
                                   std::uint16_t wSubCmdID);
  };

  class C_6603 {
   public:
    // Substitutes every byte from `startIndex` on; sets DK_MAPPED in head.cbDataKind and
    // head.cbCheckCode = (0 - sum of the plain bytes) mod 256. Always true.
    static bool MapperBuffer(std::vector<std::uint8_t>& buffer, int startIndex, TCP_Info& head);
    // Without DK_MAPPED: true, nothing changed. Otherwise restores every byte of the
    // buffer, adds them to head.cbCheckCode and returns whether the total is 0.
    static bool UnmapperBuffer(std::vector<std::uint8_t>& buffer, TCP_Info& head);
  };
};

}  // namespace quill::net

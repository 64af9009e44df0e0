/*
 * Checks the packet coder both against fixed known bytes and against itself by sending and
 * restoring. Encryption works in place and depends on state: a round counter and an XOR key move
 * on with the packets, so packets must be restored in the order they were sent, from matching
 * state. The first packet also carries the initial key and grows by four bytes. The C_6603 mapping
 * keeps no such stream and takes what it needs from the head passed with the body.
 */
#include "net/NetBufferCoder.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"

namespace quill::net {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Coder = NetBufferCoder::C_6602;

// A repeatable pattern: 31 is odd, so no value recurs within 256 bytes, the head fields aside.
// Packets under 8 bytes have no room for the command fields and keep the bare pattern.
Bytes Packet(std::size_t size, std::uint8_t seed) {
  Bytes p(size);
  for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(seed + i * 31);
  if (size >= 8) Coder::SetHeadCommandInfo(p, 0x0203, 0x0405);
  return p;
}

class NetBufferCoderTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::LogCapture log;
  Coder coder;  // a stream of its own, as each connection would have
};

TEST_F(NetBufferCoderTest, TablesAreInversePermutations) {
  std::set<int> seen(NetBufferCoder::g_SendByteMap.begin(), NetBufferCoder::g_SendByteMap.end());
  // With 256 entries, 256 distinct values mean that no byte occurs twice, so the mapping can be
  // undone.
  EXPECT_EQ(seen.size(), 256u);
  for (int x = 0; x < 256; ++x)
    EXPECT_EQ(
        NetBufferCoder::g_RecvByteMap[NetBufferCoder::g_SendByteMap[static_cast<std::size_t>(x)]],
        x);
}

// The table, the key chain and the packet key are part of the protocol: both ends must
// use the same values. The literals below come from tests/net/coder_vectors.py, which
// computes them without this code; a change here must be a change there, and the peer's.
TEST_F(NetBufferCoderTest, SendTableMatchesTheKnownAnswers) {
  const auto& send = NetBufferCoder::g_SendByteMap;
  EXPECT_EQ((Bytes{send[0], send[1], send[127], send[128], send[255]}),
            (Bytes{0x1C, 0x51, 0x8D, 0xA5, 0xC6}));
  const auto& recv = NetBufferCoder::g_RecvByteMap;
  EXPECT_EQ((Bytes{recv[0x1C], recv[0x51], recv[0x8D], recv[0xA5], recv[0xC6]}),
            (Bytes{0, 1, 127, 128, 255}));
}

TEST_F(NetBufferCoderTest, EncryptedPacketsMatchTheKnownAnswers) {
  Bytes first = Packet(20, 1);
  // The 20 bytes become 24, so the size field reads 18 00. The four zeros at offset 8 are the
  // inserted key.
  coder.EncryptBuffer(first, 0);
  EXPECT_EQ(first, (Bytes{0x01, 0x49, 0x18, 0x00, 0xF1, 0xA1, 0xC1, 0x91, 0x00, 0x00, 0x00, 0x00,
                          0x8C, 0x4C, 0x28, 0x21, 0x70, 0xFA, 0x9C, 0x44, 0xC8, 0x7F, 0xC0, 0x99}));
  // The second one carries on the stream: the table's turned index and the chained key.
  Bytes second = Packet(13, 4);
  coder.EncryptBuffer(second, 0);
  EXPECT_EQ(second,
            (Bytes{0x01, 0xD1, 0x0D, 0x00, 0x44, 0xE9, 0x48, 0xFC, 0x3B, 0xE9, 0x71, 0x38, 0x25}));
}

TEST_F(NetBufferCoderTest, FirstPacketGrowsByTheInitialKeyLaterOnesKeepTheirSize) {
  Bytes first = Packet(20, 1);
  EXPECT_EQ(coder.EncryptBuffer(first, 0), 24);
  ASSERT_EQ(first.size(), 24u);
  EXPECT_EQ((Bytes{first[8], first[9], first[10], first[11]}), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(first[0], 1);
  // The size field is little-endian and counts the inserted key as well.
  EXPECT_EQ(first[2] | (first[3] << 8), 24);

  Bytes second = Packet(20, 2);
  EXPECT_EQ(coder.EncryptBuffer(second, 0), 20);
  EXPECT_EQ(second.size(), 20u);
  EXPECT_EQ(second[2] | (second[3] << 8), 20);
}

TEST_F(NetBufferCoderTest, UnalignedPacketsArePaddedOnlyForTheXorPass) {
  Bytes first = Packet(13, 3);
  // 13 is not a multiple of four, but the size reported is 13 plus the four key bytes, without
  // padding.
  EXPECT_EQ(coder.EncryptBuffer(first, 0), 17);
  Bytes next = Packet(13, 4);
  EXPECT_EQ(coder.EncryptBuffer(next, 0), 13);
  EXPECT_EQ(next.size(), 13u);
}

TEST_F(NetBufferCoderTest, SeveralPacketsInARowRestoreWithoutChecksumErrors) {
  // Uses up the one packet that grows, so every packet in the loop keeps its size.
  Bytes opening = Packet(12, 9);
  coder.EncryptBuffer(opening, 0);
  // The receiving stream starts where the sending one stands.
  coder.m_cbRecvRound = coder.m_cbSendRound;
  coder.m_dwRecvXorKey = coder.m_dwSendXorKey;
  for (std::size_t size : {8u, 9u, 13u, 64u, 301u, 4u, 5u, 1000u}) {
    const Bytes plain = Packet(size, static_cast<std::uint8_t>(size));
    Bytes wire = plain;
    const auto sent = coder.EncryptBuffer(wire, 0);
    ASSERT_EQ(sent, size);
    // Comparison starts at offset 4 because encryption rewrites the first four bytes with its own
    // head. A 4-byte packet has nothing after them, and a single byte could come out unchanged by
    // chance.
    if (size > 5) {
      EXPECT_NE(Bytes(wire.begin() + 4, wire.end()), Bytes(plain.begin() + 4, plain.end()));
    }
    // Restoring at once keeps the receiving counter and key level with the sending ones. Skipping
    // or reordering one packet would spoil those after it.
    EXPECT_EQ(coder.CrevasseBuffer(wire, sent), sent);
    EXPECT_EQ(Bytes(wire.begin() + 4, wire.end()), Bytes(plain.begin() + 4, plain.end())) << size;
    EXPECT_EQ(coder.m_cbRecvRound, coder.m_cbSendRound);
    EXPECT_EQ(coder.m_dwRecvXorKey, coder.m_dwSendXorKey);
  }
  EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "校验码错误!")) << log.Text();
}

TEST_F(NetBufferCoderTest, ACorruptedByteIsReportedByTheCheckCode) {
  Bytes opening = Packet(8, 1);
  coder.EncryptBuffer(opening, 0);
  coder.m_cbRecvRound = coder.m_cbSendRound;
  coder.m_dwRecvXorKey = coder.m_dwSendXorKey;
  Bytes wire = Packet(16, 5);
  coder.EncryptBuffer(wire, 0);
  wire[1] ^= 0x01;  // the check code itself
  // The mismatch is reported through the log, not by an exception, so the test looks there.
  coder.CrevasseBuffer(wire, static_cast<std::uint16_t>(wire.size()));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "校验码错误!"));
}

TEST_F(NetBufferCoderTest, RoundCounterWrapsAfter86Bytes) {
  // The counter moves by three for each byte: 86 * 3 = 258, which wraps past 256 to 2.
  for (int i = 0; i < 86; ++i) coder.MapSendByte(0);
  EXPECT_EQ(coder.m_cbSendRound, 2);
}

TEST_F(NetBufferCoderTest, TinyPacketsAreNotSubstituted) {
  Bytes four = {0xAA, 0xBB, 0xCC, 0xDD};
  coder.EncryptBuffer(four, 0);  // first packet: +4 bytes of initial key
  // Nothing follows the four head bytes, so the check code stays 0 and the round counter does not
  // move.
  EXPECT_EQ(four[1], 0);
  EXPECT_EQ(coder.m_cbSendRound, 0);
  Bytes none;
  EXPECT_THROW(coder.EncryptBuffer(none, 0), std::invalid_argument);
}

TEST_F(NetBufferCoderTest, RestoreRejectsSizesThatDoNotMatch) {
  Bytes three = {1, 2, 3};
  // Three bytes cannot hold the four-byte head. Below, the stated size of 12 is more than the 8
  // bytes given.
  EXPECT_THROW(coder.CrevasseBuffer(three, 3), std::invalid_argument);
  Bytes eight(8);
  EXPECT_THROW(coder.CrevasseBuffer(eight, 12), std::invalid_argument);
}

TEST_F(NetBufferCoderTest, HeadFieldsAreWhereThePeerLooks) {
  Bytes head(8);
  Coder::SetHeadCmdInfo(head, 1, 0x7F, 0x1234);
  // The first call fills offsets 0 to 3 and this one offsets 4 to 7. Neither disturbs the other's
  // bytes, so both can be set on one head.
  Coder::SetHeadCommandInfo(head, 0x0A0B, 0x0C0D);
  EXPECT_EQ(head, (Bytes{1, 0x7F, 0x34, 0x12, 0x0B, 1, 0x0D, 0x0C}));
}

TEST_F(NetBufferCoderTest, TimeStampIsBigEndianAtOffsetFour) {
  const Bytes buffer = {9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 1, 0};
  // Eight bytes are read from offset 4, most significant first, so the 1 in the last place but one
  // counts 256. That needs 12 bytes, and 11 are refused.
  EXPECT_EQ(NetBufferCoder::GetTimeStamp(buffer), 256);
  EXPECT_THROW(NetBufferCoder::GetTimeStamp(Bytes(11)), std::invalid_argument);
}

TEST_F(NetBufferCoderTest, StatelessMappingChecksItsBody) {
  const Bytes plain = {0, 1, 2, 250, 251, 77};
  Bytes body = plain;
  TCP_Info head;
  // Mapping changes the body in place and records in the head what unmapping needs, so the two
  // have to travel together.
  EXPECT_TRUE(NetBufferCoder::C_6603::MapperBuffer(body, 0, head));
  EXPECT_EQ(head.cbDataKind & TCP_Info::DK_MAPPED, TCP_Info::DK_MAPPED);
  EXPECT_NE(body, plain);
  TCP_Info received = head;
  EXPECT_TRUE(NetBufferCoder::C_6603::UnmapperBuffer(body, received));
  EXPECT_EQ(body, plain);

  Bytes tampered = body;
  NetBufferCoder::C_6603::MapperBuffer(tampered, 0, head);
  // One flipped bit changes the unmapped body, which then no longer agrees with the head.
  tampered[2] ^= 0x10;
  TCP_Info again = head;
  EXPECT_FALSE(NetBufferCoder::C_6603::UnmapperBuffer(tampered, again));

  TCP_Info unmapped;
  Bytes untouched = plain;
  // Without the mapped flag the body is accepted as it stands and left unchanged.
  EXPECT_TRUE(NetBufferCoder::C_6603::UnmapperBuffer(untouched, unmapped));
  EXPECT_EQ(untouched, plain);
}

// Fixes single steps of the key chain, so a failure in the whole-packet answers can be traced to a
// step or to the way steps are joined.
TEST_F(NetBufferCoderTest, KeyChainStepMatchesTheKnownAnswers) {
  EXPECT_EQ(Coder::SeedRandMap(0), 0x0000);
  EXPECT_EQ(Coder::SeedRandMap(0xFFFF), 0x0CA6);
  EXPECT_EQ(Coder::SeedRandMap(0x1234), 0x4DCB);
  const std::uint8_t group[4] = {1, 2, 3, 4};
  EXPECT_EQ(Coder::NextXorKey(group), 0xF0D15454u);
}

}  // namespace
}  // namespace quill::net

/*
 * Checks the 14-byte header that ProtocolHeader writes with Info2Bytes and reads with Bytes2Info.
 * Unmasked, bytes 0 to 3 hold CurTick, 4 to 7 BufferSize, 8 to 10 the mark, 11 the Encrypt flag
 * and 12 to 13 MsgID, numbers low byte first. The block is XORed with a 14-byte key. Reader and
 * writer must use the same HeaderKeys, either passed in or taken from HeaderKeys::Current(), which
 * follows the settings.
 */
#include "net/ProtocolHeader.h"

#include <gtest/gtest.h>

namespace quill::net {
namespace {

// XOR with the key both masks and unmasks. The block is taken by value, so the caller's copy stays
// as it was.
std::array<std::uint8_t, 14> Unmasked(std::array<std::uint8_t, 14> bytes, const HeaderKeys& keys) {
  for (int i = 0; i < 14; ++i) bytes[i] ^= keys.key[i];
  return bytes;
}

TEST(ProtocolHeaderTest, LaysOutTheFieldsAndMasksEveryByte) {
  const HeaderKeys& keys = HeaderKeys::Defaults();
  ProtocolHeader header(0x1234, 5, false, keys);
  // A fixed tick with four different bytes makes the byte order visible in plain[0] and plain[3].
  header.CurTick = 0x01020304;
  const auto masked = header.Info2Bytes(keys);
  const auto plain = Unmasked(masked, keys);
  EXPECT_EQ(plain[12], 0x34);
  EXPECT_EQ(plain[13], 0x12);
  EXPECT_EQ(plain[4], 5);
  EXPECT_EQ(plain[5], 0);
  EXPECT_EQ(plain[6], 0);
  EXPECT_EQ(plain[7], 0);
  EXPECT_EQ(plain[11], 0);
  EXPECT_EQ(plain[0], 0x04);
  EXPECT_EQ(plain[3], 0x01);
  EXPECT_TRUE(std::equal(keys.mark.begin(), keys.mark.end(), plain.begin() + 8));
  EXPECT_NE(masked, plain);
}

TEST(ProtocolHeaderTest, RoundTripsAFreshHeader) {
  // 0xFFFE needs both bytes of MsgID, and 123456 (0x1E240) needs three bytes of BufferSize.
  ProtocolHeader sent(0xFFFE, 123456, true);
  auto bytes = sent.Info2Bytes();
  ProtocolHeader received;
  ASSERT_TRUE(received.Bytes2Info(bytes));
  EXPECT_EQ(received.CurTick, sent.CurTick);
  EXPECT_EQ(received.BufferSize, 123456);
  EXPECT_TRUE(received.Encrypt);
  EXPECT_EQ(received.MsgID, 0xFFFE);
  EXPECT_EQ(received.Mark, HeaderKeys::Current().mark);
}

// A false result does not mean an untouched header: the other fields are still decoded, so a
// caller has to look at the result before using them.
TEST(ProtocolHeaderTest, AnyWrongMarkByteGivesFalseButFillsTheFields) {
  const HeaderKeys& keys = HeaderKeys::Defaults();
  for (int markByte = 8; markByte <= 10; ++markByte) {
    auto bytes = ProtocolHeader(7, 3, false, keys).Info2Bytes(keys);
    // Flipping a bit of the masked byte flips the same bit of the plain one, so the mark no longer
    // matches.
    bytes[static_cast<std::size_t>(markByte)] ^= 0x01;
    ProtocolHeader header;
    EXPECT_FALSE(header.Bytes2Info(bytes, keys)) << markByte;
    EXPECT_EQ(header.MsgID, 7);
    EXPECT_EQ(header.BufferSize, 3);
  }
}

TEST(ProtocolHeaderTest, WritesTheDeploymentMarkNotTheInstanceMark) {
  const HeaderKeys& keys = HeaderKeys::Defaults();
  ProtocolHeader header;  // Clear() leaves a zero mark
  EXPECT_EQ(header.Mark, (std::array<std::uint8_t, 3>{0, 0, 0}));
  auto bytes = header.Info2Bytes(keys);
  // The block passes although header.Mark is zero, since Info2Bytes takes the mark from keys.
  EXPECT_TRUE(ProtocolHeader().Bytes2Info(bytes, keys));
}

TEST(ProtocolHeaderTest, AnyNonZeroFlagByteReadsAsEncrypted) {
  const HeaderKeys& keys = HeaderKeys::Defaults();
  auto plain = Unmasked(ProtocolHeader(1, 0, false, keys).Info2Bytes(keys), keys);
  // 0x80 has its lowest bit clear, so a reader that tested for 1 or for that bit would miss it.
  plain[11] = 0x80;
  auto masked = Unmasked(plain, keys);  // masking is its own inverse
  ProtocolHeader header;
  ASSERT_TRUE(header.Bytes2Info(masked, keys));
  EXPECT_TRUE(header.Encrypt);
}

// 13 bytes is one short of a header, so decoding stops before the fields or the block are changed.
TEST(ProtocolHeaderTest, ShortBlocksAreRejectedUntouched) {
  std::array<std::uint8_t, 13> shortBlock{};
  ProtocolHeader header(9, 9, true);
  EXPECT_FALSE(header.Bytes2Info(shortBlock));
  EXPECT_EQ(header.MsgID, 9);
  EXPECT_EQ(shortBlock, (std::array<std::uint8_t, 13>{}));
}

TEST(ProtocolHeaderTest, KeysFromHexTextsWithDefaultsForBadOnes) {
  HeaderKeys keys;
  EXPECT_TRUE(HeaderKeys::Parse("414243", "000102030405060708090a0b0c0D", keys));
  EXPECT_EQ(keys.mark, (std::array<std::uint8_t, 3>{0x41, 0x42, 0x43}));
  EXPECT_EQ(keys.key[13], 0x0D);
  // One text is too short and the other has letters that are not hex. Both parts fall back to
  // their defaults, replacing what the first Parse stored.
  EXPECT_FALSE(HeaderKeys::Parse("4142", "zz0102030405060708090a0b0c0d", keys));
  EXPECT_EQ(keys.mark, HeaderKeys::Defaults().mark);
  EXPECT_EQ(keys.key, HeaderKeys::Defaults().key);
}

TEST(ProtocolHeaderTest, HeadersMadeWithOtherKeysDoNotPassTheCheck) {
  HeaderKeys other;
  ASSERT_TRUE(HeaderKeys::Parse("010203", "0000000000000000000000000000", other));
  auto bytes = ProtocolHeader(1, 1, false, other).Info2Bytes(other);
  EXPECT_FALSE(ProtocolHeader().Bytes2Info(bytes, HeaderKeys::Defaults()));
}

}  // namespace
}  // namespace quill::net

#include "engine/runtime/World.h"
#include "host/Settings.h"

namespace quill::net {
namespace {

TEST(ProtocolHeaderSettingsTest, DeploymentKeysComeFromTheSettings) {
  engine::World world;
  EXPECT_EQ(HeaderKeys::Current().key, HeaderKeys::Defaults().key);  // no settings: as shipped
  host::Settings::Instance().LoadText(
      R"({"net": {"headerMark": "0a0b0c", "headerKey": "0102030405060708090a0b0c0d0e"}})",
      "test settings");
  const HeaderKeys keys = HeaderKeys::Current();
  EXPECT_EQ(keys.mark, (std::array<std::uint8_t, 3>{0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(keys.key[0], 0x01);
  // No keys are passed, so Info2Bytes uses the ones just loaded.
  auto bytes = ProtocolHeader(5, 0, false).Info2Bytes();
  // key[8] is 0x09, so the first mark byte 0x0A goes out as 0x03.
  EXPECT_EQ(bytes[8] ^ keys.key[8], 0x0A);
  EXPECT_TRUE(ProtocolHeader().Bytes2Info(bytes));
  // CheckMark follows the settings too: the default mark is refused once another is configured.
  EXPECT_FALSE(ProtocolHeader::CheckMark(HeaderKeys::Defaults().mark));
}

}  // namespace
}  // namespace quill::net

/*
 * Checks how web channel messages are built and taken apart. A message is a 14-byte masked header
 * followed by the body; Encode writes both and ConvertPackage reads them back into a packet, or
 * gives a reason for refusing. HeaderKeys supplies the mask and the mark that both directions must
 * share, so the tests read the current keys instead of fixed bytes.
 */
#include "net/WebChannelCodec.h"

#include <gtest/gtest.h>

namespace quill::web {
namespace {

const base::CryptoHelper kCrypto("0123456789abcdef", "fedcba9876543210", "signsalt123");
const base::Bytes kBody{'h', 'e', 'l', 'l', 'o'};

// Needs a message of at least 14 bytes, since it copies the header without looking at the size.
net::ProtocolHeader Unmasked(const base::Bytes& message) {
  base::Bytes head(message.begin(), message.begin() + 14);
  net::ProtocolHeader header;
  EXPECT_TRUE(header.Bytes2Info(head));
  return header;
}

TEST(WebChannelCodec, PlainAndEncryptedSizesOnTheWire) {
  const auto plain = net::WebChannelCodec::Encode(0x0102, kBody, false, kCrypto);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), 19u);
  EXPECT_EQ(Unmasked(*plain).BufferSize, 5);
  EXPECT_EQ(Unmasked(*plain).MsgID, 0x0102);
  EXPECT_FALSE(Unmasked(*plain).Encrypt);
  EXPECT_EQ(base::Bytes(plain->begin() + 14, plain->end()), kBody);
  base::Bytes head(plain->begin(), plain->begin() + 14);
  // Removes the mask by hand to show the byte order: the message id sits in the last two bytes,
  // low byte first, so 0x0102 is 02 01.
  for (int i = 0; i < 14; ++i) head[i] ^= net::HeaderKeys::Current().key[i];
  EXPECT_EQ(head[12], 0x02);
  EXPECT_EQ(head[13], 0x01);

  const auto encrypted = net::WebChannelCodec::Encode(0x0102, kBody, true, kCrypto);
  ASSERT_TRUE(encrypted);
  // 14 header bytes plus one padded AES block of 16. BufferSize still gives the 5 bytes of the
  // plain body.
  EXPECT_EQ(encrypted->size(), 30u);
  EXPECT_EQ(Unmasked(*encrypted).BufferSize, 5);
  EXPECT_TRUE(Unmasked(*encrypted).Encrypt);
  EXPECT_EQ(
      kCrypto.AesDecrypt(base::Bytes(encrypted->begin() + 14, encrypted->end()), kCrypto.AesKey()),
      kBody);

  const base::CryptoHelper badKey("short", "fedcba9876543210", "");
  EXPECT_FALSE(net::WebChannelCodec::Encode(1, kBody, true, badKey));
}

TEST(WebChannelCodec, ConvertPackageTakesBufferSizeBytes) {
  std::string error;
  const auto message = *net::WebChannelCodec::Encode(77, kBody, false, kCrypto);
  base::Bytes withTail = message;
  // A byte beyond BufferSize is ignored, so both messages give the same packet.
  withTail.push_back(0xEE);
  for (const base::Bytes& m : {message, withTail}) {
    const auto packet = net::WebChannelCodec::ConvertPackage(m, error);
    ASSERT_TRUE(packet) << error;
    EXPECT_EQ(packet->CmdID, 77);
    EXPECT_EQ(packet->TimeStamp, 1);
    EXPECT_EQ(packet->SocketType, 1);
    EXPECT_EQ(packet->PacketBytes, kBody);
  }
  const auto empty = net::WebChannelCodec::ConvertPackage(
      *net::WebChannelCodec::Encode(5, base::Bytes{}, false, kCrypto), error);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->PacketBytes, base::Bytes{}) << "an empty body, not a missing one";
  // An encrypted body is handed on as it came.
  const auto encrypted = *net::WebChannelCodec::Encode(9, kBody, true, kCrypto);
  EXPECT_EQ(net::WebChannelCodec::ConvertPackage(encrypted, error)->PacketBytes,
            base::Bytes(encrypted.begin() + 14, encrypted.begin() + 19));
}

// Builds a header with no body behind it.
base::Bytes HeaderWith(std::int32_t bufferSize, bool goodMark) {
  net::HeaderKeys keys = net::HeaderKeys::Current();
  net::ProtocolHeader header(3, bufferSize, false, keys);
  // Spoils the mark in a local copy of the keys, leaving the shared ones and the mask as they are.
  if (!goodMark) keys.mark[1] ^= 0xFF;
  const auto head = header.Info2Bytes(keys);
  return base::Bytes(head.begin(), head.end());
}

// The header is checked before the size. The wrong-mark case claims size 0, which would otherwise
// be a valid empty message, so the mark alone causes the refusal. The huge size would overflow a
// 32-bit sum with the header's 14 bytes.
TEST(WebChannelCodec, BadMessagesAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    base::Bytes message;
    const char* error;
  } cases[] = {
      {"empty", {}, "ProtocolHeader Error"},
      {"13 bytes", base::Bytes(13, 0), "ProtocolHeader Error"},
      {"wrong mark", HeaderWith(0, false), "ProtocolHeader Error"},
      {"size beyond the message", HeaderWith(3, true), "ConvertPackage Error"},
      {"negative size", HeaderWith(-1, true), "ConvertPackage Error"},
      {"huge size", HeaderWith(0x7FFFFFFF, true), "ConvertPackage Error"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(net::WebChannelCodec::ConvertPackage(c.message, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace quill::web

/*
 * Checks how NetPacket turns records into packed bytes and back. A record lists its fields in a
 * static Fields template, and the order of the visit calls is the order on the wire, low byte
 * first and without padding. Array lengths are not sent: they come from the PacketFieldAttribute
 * given with the field. Fields that cannot be handled are reported as log errors, so the fixture
 * captures the log for the tests to inspect.
 */
#include "net/NetPacket.h"

#include <gtest/gtest.h>

#include <numeric>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "net/NetMessageHead.h"
#include "net/TCP_Command.h"
#include "net/TCP_Head.h"
#include "net/TCP_Info.h"

namespace quill::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The string sits between two integers, so a skipped field that still took up or consumed bytes
// would show as a wrong value in after.
struct WithText : NetPacketRecord<WithText> {
  static constexpr const char* kRecordName = "WithText";
  std::int32_t before = 0;
  std::string text;
  std::int32_t after = 0;
  template <class Self, class Visit>
  static void Fields(Self& self, Visit& visit) {
    visit("before", self.before);
    visit("text", self.text);
    visit("after", self.after);
  }
};

// values is visited without a PacketFieldAttribute, so nothing says how many elements to write or
// read.
struct WithBareArray : NetPacketRecord<WithBareArray> {
  static constexpr const char* kRecordName = "WithBareArray";
  std::uint8_t first = 0;
  std::vector<std::int32_t> values;
  template <class Self, class Visit>
  static void Fields(Self& self, Visit& visit) {
    visit("first", self.first);
    visit("values", self.values);
  }
};

struct Grid : NetPacketRecord<Grid> {
  static constexpr const char* kRecordName = "Grid";
  std::vector<std::vector<std::int16_t>> cells;
  std::vector<TCP_Command> commands;
  std::vector<char16_t> name;
  bool flag = false;
  double weight = 0;
  template <class Self, class Visit>
  static void Fields(Self& self, Visit& visit) {
    // Dimensions run outermost first: 2 rows of 3 cells, 12 bytes as int16.
    visit("cells", self.cells, PacketFieldAttribute{2, 3});
    visit("commands", self.commands, PacketFieldAttribute{2});
    visit("name", self.name, PacketFieldAttribute{4});
    visit("flag", self.flag);
    visit("weight", self.weight);
  }
};

class NetPacketTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the World outlives the log
  // capture.
  engine::World world;
  engine::LogCapture log;
};

TEST_F(NetPacketTest, HeadRecordSizesAndTheirCache) {
  EXPECT_EQ(NetPacket::NetPacketSize<TCP_Head>(), 81);
  EXPECT_EQ(NetPacket::NetPacketSize<TCP_Info>(), 77);
  EXPECT_EQ(NetPacket::NetPacketSize<NetMessageHead>(), 59);
  EXPECT_EQ(NetPacket::NetPacketSize<TCP_Command>(), 4);
  // The size worked out by the first call must now be in the cache, and the repeated call below
  // must agree with it.
  EXPECT_EQ(NetPacket::CachedPacketSize(typeid(TCP_Head)), 81);
  EXPECT_EQ(NetPacket::NetPacketSize<TCP_Head>(), 81);
  // The fields add up to 12 + 8 + 8 + 1 + 8 = 37 bytes. No Grid object is needed, because the
  // attributes and not the vectors set the lengths.
  EXPECT_EQ(NetPacket::NetPacketSize<Grid>(), 2 * 3 * 2 + 2 * 4 + 4 * 2 + 1 + 8);
}

// szCdkeyMd5 takes 33 bytes from offset 12 whatever the vector holds. With 32 given, the last byte
// is padded with 0; with 40, the values 34 to 40 are dropped; an absent one gives 33 zeros.
TEST_F(NetPacketTest, FixedByteArraysArePaddedOrCut) {
  struct Case {
    std::size_t given;
    bool absent;
  };
  const Case cases[] = {{32, false}, {40, false}, {0, true}};
  for (const auto& c : cases) {
    NetMessageHead head;
    if (!c.absent) {
      head.szCdkeyMd5.resize(c.given);
      std::iota(head.szCdkeyMd5.begin(), head.szCdkeyMd5.end(), std::uint8_t{1});
    }
    const Bytes bytes = head.Serialize();
    ASSERT_EQ(bytes.size(), 59u);
    for (std::size_t i = 0; i < 33; ++i) {
      const std::uint8_t expected = i < c.given ? static_cast<std::uint8_t>(i + 1) : 0;
      EXPECT_EQ(bytes[12 + i], expected) << "given " << c.given << " byte " << i;
    }
  }
}

TEST_F(NetPacketTest, NewHeadIsAllZerosAndBytesRoundTrip) {
  EXPECT_EQ(TCP_Head().Serialize(), Bytes(81, 0));

  Bytes wire(81);
  // This gives 81 different byte values, so swapped or shifted fields cannot pass unnoticed.
  for (std::size_t i = 0; i < wire.size(); ++i) wire[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const auto head = NetPacket::Deserialize<TCP_Head>(wire);
  ASSERT_TRUE(head.TCPInfo && head.TCPInfo->netHead && head.CommandInfo);
  EXPECT_EQ(head.TCPInfo->wEnPacketSize, 3 | (10 << 8));
  // CommandInfo ends the packet: bytes 79 and 80 are 44 and 51, which read low byte first give
  // 13100.
  EXPECT_EQ(head.CommandInfo->wSubCmdID, ((79 * 7 + 3) & 0xFF) | (((80 * 7 + 3) & 0xFF) << 8));
  EXPECT_EQ(head.Serialize(), wire);
}

TEST_F(NetPacketTest, ArraysOfRecordsAndTwoDimensionsRoundTrip) {
  Grid grid;
  grid.cells = {{1, 2}, {3, 4, 5, 6}};  // short first row, long second row
  grid.commands = {TCP_Command{}};
  grid.commands[0].wMainCmdID = 0x0102;
  grid.name = {u'a', u'b'};
  grid.flag = true;
  grid.weight = 2.5;
  const Bytes bytes = grid.Serialize();
  ASSERT_EQ(static_cast<int>(bytes.size()), NetPacket::NetPacketSize<Grid>());

  const auto back = NetPacket::Deserialize<Grid>(bytes);
  // The short row gains a 0 and the long one loses its 6, so the shape is 2 by 3 whatever was put
  // in.
  EXPECT_EQ(back.cells, (std::vector<std::vector<std::int16_t>>{{1, 2, 0}, {3, 4, 5}}));
  ASSERT_EQ(back.commands.size(), 2u);
  EXPECT_EQ(back.commands[0].wMainCmdID, 0x0102);
  EXPECT_EQ(back.commands[1].wMainCmdID, 0);
  EXPECT_EQ(back.name, (std::vector<char16_t>{u'a', u'b', 0, 0}));
  EXPECT_TRUE(back.flag);
  EXPECT_EQ(back.weight, 2.5);
}

TEST_F(NetPacketTest, UnhandledFieldTypesAreLoggedAndSkipped) {
  WithText record;
  record.before = 1;
  record.text = "never written";
  record.after = 2;
  const Bytes bytes = record.Serialize();
  // The two integers are adjacent: text leaves neither a length nor a gap.
  EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Serialize 未处理类型  string")) << log.Text();

  const auto back = NetPacket::Deserialize<WithText>(bytes);
  // Reading skips text without consuming input, so after still finds its own four bytes.
  EXPECT_EQ(back.after, 2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Deserialize 未处理类型  string text"))
      << log.Text();
}

TEST_F(NetPacketTest, ArraysWithoutTheirLengthAreLoggedAndNotCachedInSize) {
  WithBareArray record;
  record.first = 9;
  record.values = {1, 2};
  EXPECT_EQ(record.Serialize(), (Bytes{9}));
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Error, "只处理定长数组！出错 WithBareArray int[] values"))
      << log.Text();
  // One array of unknown length makes the size of the whole record 0, although first alone takes a
  // byte, and that result stays out of the cache.
  EXPECT_EQ(NetPacket::NetPacketSize<WithBareArray>(), 0);
  EXPECT_FALSE(NetPacket::CachedPacketSize(typeid(WithBareArray)));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "NetPacketSize 只处理定长数组！出错 WithBareArray int[] values"));
}

TEST_F(NetPacketTest, ShortInputReadsAsZeros) {
  // Three bytes cover wEnPacketSize (05 00) and the low byte of dwClientPort. What is missing
  // reads as 0, so the port is 7.
  const auto info = NetPacket::Deserialize<TCP_Info>(Bytes{0x05, 0x00, 0x07});
  EXPECT_EQ(info.wEnPacketSize, 5);
  EXPECT_EQ(info.dwClientPort, 7u);
  ASSERT_TRUE(info.netHead);
  EXPECT_EQ(info.netHead->szCdkeyMd5, Bytes(33, 0));
  EXPECT_EQ(info.wPacketSize, 0);
}

}  // namespace
}  // namespace quill::net

/*
 * Checks the byte layout that ByteBuffer writes and how it reads that layout back. Numbers are
 * little-endian; strings come either as UTF-8 behind a four-byte count or as UTF-16 of a fixed
 * length. The tests also fix what happens at the edges: short reads are filled with zeros up to an
 * allowance, while counts that claim too much are refused. Typed writes go through BoxedValue
 * conversion before they reach the buffer, so a rejected value adds no bytes.
 */
#include "net/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"

namespace quill::net {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that character literals and hex values can be mixed in one list; each is reduced
// to its low eight bits.
Bytes BytesOf(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

class ByteBufferTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::LogCapture log;
};

TEST_F(ByteBufferTest, CountedStringsAreUtf8WithAByteCount) {
  ByteBuffer empty;
  empty.WriteString("");
  EXPECT_EQ(empty.ToBytes(), BytesOf({0, 0, 0, 0}));

  ByteBuffer accent;
  // One character but two bytes, so the count must be 2.
  accent.WriteString("\xC3\xA9");  // U+00E9
  EXPECT_EQ(accent.ToBytes(), BytesOf({2, 0, 0, 0, 0xC3, 0xA9}));
}

TEST_F(ByteBufferTest, FixedLengthStringsArePaddedOrCutUtf16) {
  struct Case {
    std::string text;
    int length;
    Bytes expected;
  };
  const Case cases[] = {
      {"ab", 4, BytesOf({0x61, 0, 0x62, 0, 0, 0, 0, 0})},
      {"abcdef", 2, BytesOf({0x61, 0, 0x62, 0})},
      {"", 2, BytesOf({0, 0, 0, 0})},
      {"ab", 0, {}},
      {"ab", -3, {}},
      {"\xE4\xB8\xAD", 1, BytesOf({0x2D, 0x4E})},                  // U+4E2D
      {"\xF0\x9F\x98\x80", 2, BytesOf({0x3D, 0xD8, 0x00, 0xDE})},  // U+1F600 as a surrogate pair
  };
  // The length counts UTF-16 units of two bytes, not characters: "ab" at length 4 takes 8 bytes,
  // the last four zero, and U+1F600 fills a length of 2 alone. Zero and negative lengths write
  // nothing.
  for (const auto& c : cases) {
    ByteBuffer b;
    b.WriteString(c.text, c.length);
    EXPECT_EQ(b.ToBytes(), c.expected) << c.text << " / " << c.length;
  }
}

TEST_F(ByteBufferTest, FixedLengthStringsReadBackWithTheirZeroUnits) {
  ByteBuffer writer;
  writer.WriteString("ab", 4);
  ByteBuffer reader(writer.ToBytes());
  const std::string text = reader.ReadString(4);
  // The explicit size is needed because a plain literal would end at the first zero. The padding
  // units are part of the text read back, not trimmed.
  EXPECT_EQ(text, std::string("ab\0\0", 4));

  ByteBuffer lone(BytesOf({0x00, 0xD8, 0x41, 0x00}));  // an unpaired high surrogate, then "A"
  // The lone surrogate becomes U+FFFD, three bytes in UTF-8, and the next unit is still read
  // normally. The literal is split because "A" would otherwise be taken as another hex digit of
  // the escape.
  EXPECT_EQ(lone.ReadString(2),
            "\xEF\xBF\xBD"
            "A");
}

TEST_F(ByteBufferTest, EveryScalarRoundTripsLittleEndian) {
  ByteBuffer b;
  b.WriteBool(true);
  b.WriteByte(0xFE);
  b.WriteShort(-2);
  b.WriteUShort(0xBEEF);
  b.WriteChar(u'\u4E2D');
  b.WriteInt(-123456789);
  b.WriteUInt(0xDEADBEEF);
  b.WriteFloat(1.5f);
  b.WriteLong(std::numeric_limits<std::int64_t>::min());
  b.WriteULong(0x0102030405060708ull);
  b.WriteDouble(-0.25);
  b.WriteString("counted");
  const Bytes raw = BytesOf({0x01, 0x02, 0x03});
  // WriteBytes puts down the bytes without a count, so the count that ReadBytes() expects is
  // written by hand.
  b.WriteInt(3);
  b.WriteBytes(raw);
  const std::int32_t ints[] = {1, -1};
  b.WriteInts(ints);
  const std::int64_t longs[] = {7};
  b.WriteLongs(longs);
  b.WriteChars(u"hi");

  const Bytes bytes = b.ToBytes();
  // The bool and the byte take offsets 0 and 1, so the short lies at 2 and 3 and the unsigned
  // short at 4 and 5.
  EXPECT_EQ(bytes[3], 0xFF);  // -2 little-endian: FE FF
  EXPECT_EQ(bytes[4], 0xEF);
  EXPECT_EQ(bytes[5], 0xBE);

  // The reads must follow the order of the writes, as the bytes carry no type marks. A width that
  // differs on one side would shift everything after it.
  ByteBuffer r(bytes);
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadByte(), 0xFE);
  EXPECT_EQ(r.ReadShort(), -2);
  EXPECT_EQ(r.ReadUShort(), 0xBEEF);
  EXPECT_EQ(r.ReadChar(), u'\u4E2D');
  EXPECT_EQ(r.ReadInt(), -123456789);
  EXPECT_EQ(r.ReadUInt(), 0xDEADBEEFu);
  EXPECT_EQ(r.ReadFloat(), 1.5f);
  EXPECT_EQ(r.ReadLong(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(r.ReadULong(), 0x0102030405060708ull);
  EXPECT_EQ(r.ReadDouble(), -0.25);
  EXPECT_EQ(r.ReadString(), "counted");
  EXPECT_EQ(r.ReadBytes(), raw);
  EXPECT_EQ(r.ReadInts(2), (std::vector<std::int32_t>{1, -1}));
  EXPECT_EQ(r.ReadLongs(1), (std::vector<std::int64_t>{7}));
  EXPECT_EQ(r.ReadChars(2), u"hi");
  // Nothing left over means the widths read add up to the widths written.
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST_F(ByteBufferTest, ReadsPastTheEndGetTheBytesLeftAndZeros) {
  ByteBuffer two(BytesOf({0x34, 0x12}));
  // The two bytes present become the low half and the missing high half is zero. The position
  // stops at the end rather than moving on by four, so further reads give zero.
  EXPECT_EQ(two.ReadInt(), 0x1234);
  EXPECT_EQ(two.Position(), 2u);
  EXPECT_EQ(two.ReadInt(), 0);
  EXPECT_EQ(two.Position(), 2u);

  ByteBuffer three(BytesOf({1, 2, 3}));
  EXPECT_EQ(three.ReadBytes(10), BytesOf({1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(three.Position(), 3u);
  EXPECT_EQ(three.ReadInts(2), (std::vector<std::int32_t>{0, 0}));
  EXPECT_FALSE(three.ReadBoolean());
}

TEST_F(ByteBufferTest, CountedReadsBeyondTheBytesLeftAndTheAllowanceAreRefused) {
  // The cases come in pairs around the limit. For ReadInts, 2 + kAllowance / 4 items need exactly
  // 8 + kAllowance bytes and pass; one item more is refused.
  constexpr int kAllowance = static_cast<int>(ByteBuffer::kOverrunAllowance);
  struct Case {
    const char* name;
    int count;
    std::size_t itemSize;
    bool refused;
  };
  // Over 8 bytes of data: what fits in 8 + the allowance is read (zeros past the end).
  const Case cases[] = {
      {"ReadBytes", 8 + kAllowance, 1, false},
      {"ReadBytes", 9 + kAllowance, 1, true},
      {"ReadChars", 4 + kAllowance / 2, 2, false},
      {"ReadChars", 5 + kAllowance / 2, 2, true},
      {"ReadInts", 2 + kAllowance / 4, 4, false},
      {"ReadInts", 3 + kAllowance / 4, 4, true},
      {"ReadLongs", 1 + kAllowance / 8, 8, false},
      {"ReadLongs", 2 + kAllowance / 8, 8, true},
      {"ReadString", 4 + kAllowance / 2, 2, false},
      {"ReadString", 5 + kAllowance / 2, 2, true},
      {"ReadBytes", 0x7FFFFFFF, 1, true},
      {"ReadLongs", 0x7FFFFFFF, 8, true},
      {"ReadString", 1 << 28, 2, true},
  };
  // The largest counts also test the size arithmetic: 0x7FFFFFFF items of 8 bytes do not fit in 32
  // bits, and a wrapped product could look small enough to pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.count) + ")");
    ByteBuffer b(BytesOf({1, 0, 0, 0, 2, 0, 0, 0}));
    const std::string name = c.name;
    // Gives the size in bytes for the first four reads. ReadString returns UTF-8, whose size does
    // not follow from the unit count, so for it the accepted case checks just that nothing is
    // thrown.
    auto read = [&] {
      if (name == "ReadBytes") return b.ReadBytes(c.count).size();
      if (name == "ReadChars") return b.ReadChars(c.count).size() * 2;
      if (name == "ReadInts") return b.ReadInts(c.count).size() * 4;
      if (name == "ReadLongs") return b.ReadLongs(c.count).size() * 8;
      return b.ReadString(c.count).size();
    };
    if (c.refused) {
      try {
        read();
        ADD_FAILURE() << "not refused";
      } catch (const ByteBufferError& e) {
        EXPECT_NE(std::string(e.what()).find("only 8 are left"), std::string::npos) << e.what();
      }
      EXPECT_EQ(b.Position(), 0u);  // nothing was read
    } else if (name != "ReadString") {
      EXPECT_EQ(read(), static_cast<std::size_t>(c.count) * c.itemSize);
      // The position stops at the end of the real data, however many zeros were added.
      EXPECT_EQ(b.Position(), 8u);
    } else {
      EXPECT_NO_THROW(read());
    }
  }
}

TEST_F(ByteBufferTest, CountsFromTheDataAreCheckedAgainstTheBytesLeft) {
  struct Case {
    Bytes data;
    bool counted_bytes;  // ReadBytes() rather than ReadString()
  };
  const Case cases[] = {
      {BytesOf({0xFF, 0xFF, 0xFF, 0x7F, 'a'}), false},  // 2 GiB claimed, one byte present
      {BytesOf({0xFF, 0xFF, 0xFF, 0xFF}), false},       // negative
      {BytesOf({5, 0, 0, 0, 1, 2}), true},
      {BytesOf({0, 0, 0, 0x80}), true},
  };
  // A count found in the data gets no allowance: 5 claimed with 2 bytes present is refused,
  // although ReadBytes(10) over three bytes is padded. The last four-byte case is the smallest
  // 32-bit integer, so it is negative.
  for (const auto& c : cases) {
    ByteBuffer b(c.data);
    if (c.counted_bytes)
      EXPECT_THROW(b.ReadBytes(), ByteBufferError);
    else
      EXPECT_THROW(b.ReadString(), ByteBufferError);
  }
  ByteBuffer b(BytesOf({1, 2}));
  EXPECT_THROW(b.ReadBytes(-1), ByteBufferError);
}

TEST_F(ByteBufferTest, BufferOverGivenBytesCanBeOverwrittenButNotExtended) {
  ByteBuffer b(BytesOf({9, 9, 9}));
  // The first write covers offsets 0 and 1. The second would need 2 and 3, and the buffer ends at
  // 2, so it is refused whole.
  b.WriteUShort(0x0102);
  EXPECT_THROW(b.WriteUShort(0x0304), ByteBufferError);
  EXPECT_EQ(b.ToBytes(), BytesOf({2, 1, 9}));  // the failed write left nothing behind
  // Lands at offset 2, which shows that the refused write did not move the position either.
  b.WriteByte(7);
  EXPECT_EQ(b.ToBytes(), BytesOf({2, 1, 7}));
}

TEST_F(ByteBufferTest, ToBytesIsTheWholeContentWhateverThePosition) {
  ByteBuffer b;
  b.WriteInt(1);
  b.WriteInt(2);
  b.ReadInt();
  EXPECT_EQ(b.ToBytes().size(), 8u);
}

TEST_F(ByteBufferTest, TypedWritesConvertAndWriteByTypeName) {
  struct Case {
    BoxedValue value;
    std::string type;
    Bytes expected;
  };
  const Case cases[] = {
      {std::string("12"), "word", BytesOf({0x0C, 0x00})},
      {std::monostate{}, "int", BytesOf({0, 0, 0, 0})},
      {2.5, "int", BytesOf({2, 0, 0, 0})},  // halves to even
      {3.5, "int", BytesOf({4, 0, 0, 0})},
      {-2.5, "short", BytesOf({0xFE, 0xFF})},
      {255.0, "byte", BytesOf({0xFF})},
      {true, "int", BytesOf({1, 0, 0, 0})},
      {std::string(" -7 "), "long", BytesOf({0xF9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {4294967295.0, "dword", BytesOf({0xFF, 0xFF, 0xFF, 0xFF})},
      {std::string("1.5"), "float", BytesOf({0, 0, 0xC0, 0x3F})},
      {1.0, "bool", BytesOf({1})},
      {std::string("False"), "bool", BytesOf({0})},
      {std::string("A"), "char", BytesOf({0x41, 0})},
      {std::int64_t{66}, "char", BytesOf({0x42, 0})},
      {12.0, "string", BytesOf({2, 0, 0, 0, '1', '2'})},
      {true, "string", BytesOf({4, 0, 0, 0, 'T', 'r', 'u', 'e'})},
      {std::int64_t{-1}, "longlong", Bytes(8, 0xFF)},
      {1.0, "ulong", BytesOf({1, 0, 0, 0, 0, 0, 0, 0})},
      {std::string("0.5"), "double", BytesOf({0, 0, 0, 0, 0, 0, 0xE0, 0x3F})},
  };
  for (const auto& c : cases) {
    // A fresh buffer for each case, so the bytes compared come from one write. The type name picks
    // both the conversion and the width: -2.5 as "short" rounds to -2 and gives FE FF.
    ByteBuffer b;
    b.Write(c.value, c.type);
    EXPECT_EQ(b.ToBytes(), c.expected) << c.type;
  }
}

TEST_F(ByteBufferTest, TypedWritesRejectValuesThatDoNotConvertAndWriteNothing) {
  struct Case {
    BoxedValue value;
    std::string type;
  };
  const Case cases[] = {
      {256.0, "byte"},
      {-1.0, "uint"},
      {2147483647.5, "int"},         // rounds to 2^31
      {std::string("12.5"), "int"},  // integer texts have no fraction
      {std::string("abc"), "double"},
      {std::string("99999"), "short"},
      {std::string("maybe"), "bool"},
      {std::monostate{}, "string"},
      {std::nan(""), "long"},
      {1.0, "char"},  // a floating number is no character
      {std::string("ab"), "char"},
      {1e300, "float"},
  };
  // Some of these fail for their type only: an empty value is zero as "int" but has no text, and
  // 1e300 is a valid double beyond the range of a float.
  for (const auto& c : cases) {
    ByteBuffer b;
    EXPECT_THROW(b.Write(c.value, c.type), ValueConversionError) << c.type;
    // Conversion has to finish before the first byte goes out, or a caller that catches the error
    // would send a broken message.
    EXPECT_EQ(b.Length(), 0u) << c.type;
  }
}

TEST_F(ByteBufferTest, UnknownTypeNamesWriteNothingAndAreLogged) {
  ByteBuffer b;
  // Type names are case-sensitive: "int" is known and "Int" is not. Unlike a bad value, an unknown
  // name is logged and does not throw.
  b.Write(5.0, "Int");
  EXPECT_EQ(b.Length(), 0u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Write with error:Int")) << log.Text();
}

TEST_F(ByteBufferTest, MalformedUtf8ComesBackReplaced) {
  // The count covers the raw bytes. 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD and
  // the text returned is five bytes long, two more than were stored.
  ByteBuffer b(BytesOf({3, 0, 0, 0, 'a', 0xFF, 'b'}));
  EXPECT_EQ(b.ReadString(),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace quill::net

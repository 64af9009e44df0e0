// Money, score numerals, widths and the small numeric helpers of GameUtils.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "util/GameUtilsFormat.h"

namespace quill::util {
namespace {

using GU = GameUtilsFormat;

// Digits are grouped from the right, and the sign isn't counted as one: -1234 has four digits and
// gets no comma, -12345 becomes -1,2345. The smallest value is a case of its own because its
// magnitude, 9223372036854775808, doesn't fit in the signed type and can't be had by negating.
TEST(MoneyString, GroupsByFourDigitsAndNeverAfterTheSign) {
  const struct {
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {9999, "9999"},
      {10000, "1,0000"},
      {12345, "1,2345"},
      {123456789, "1,2345,6789"},
      {-1234, "-1234"},
      {-12345, "-1,2345"},
      {-10000, "-1,0000"},
      {-123456789, "-1,2345,6789"},
      {std::numeric_limits<std::int64_t>::max(), "922,3372,0368,5477,5807"},
      {std::numeric_limits<std::int64_t>::min(), "-922,3372,0368,5477,5808"},
  };
  for (const auto& c : cases) EXPECT_EQ(GU::ToMoneyString(c.value), c.text) << c.value;
}

// The digits are picked out, read as one number and grouped again: "¥12,345元" gives 12345 and then
// "1,2345". Reading them as a number drops leading zeros, and one past the largest 64-bit value
// overflows. Text without digits gives an empty string, not "0".
TEST(MoneyString, ExceptKeepsOnlyDigits) {
  EXPECT_EQ(GU::ExceptMoneyString("¥12,345元"), "1,2345");
  EXPECT_EQ(GU::ExceptMoneyString("1a#2b3"), "123");
  EXPECT_EQ(GU::ExceptMoneyString("-12345"), "1,2345");  // the sign is not a digit
  EXPECT_EQ(GU::ExceptMoneyString("元角分"), "");
  EXPECT_EQ(GU::ExceptMoneyString(""), "");
  EXPECT_EQ(GU::ExceptMoneyString("00012"), "12");
  EXPECT_EQ(GU::ExceptMoneyString("9,223,372,036,854,775,807"), "922,3372,0368,5477,5807");
  EXPECT_THROW(GU::ExceptMoneyString("9223372036854775808"), std::overflow_error);
  EXPECT_THROW(GU::ExceptMoneyString("123456789012345678901234567890"), std::overflow_error);
}

TEST(MoneyString, RemoveCommaWritesBackThroughTheArgument) {
  // The argument is changed in place as well as returned, so it has to be a variable and the
  // caller loses the text with commas.
  std::string text = "1,2345,6789";
  EXPECT_EQ(GU::RemoveComma(text), "123456789");
  EXPECT_EQ(text, "123456789");
  std::string empty;
  EXPECT_EQ(GU::RemoveComma(empty), "");
  std::string commas = ",,";
  EXPECT_EQ(GU::RemoveComma(commas), "");
  EXPECT_EQ(commas, "");
}

// Digits are read in groups of four, with 万, 亿 and 万亿 as group units, and a gap of zeros is spoken
// as a single 零: 100010000 splits into 1, 0001 and 0000 and becomes 壹亿零壹万. A spelled number ends
// in a blank. Commas are dropped first; what then is empty or starts with a zero gives an empty
// text, even "007".
TEST(ScoreString, ChineseCapitalNumerals) {
  const struct {
    const char* digits;
    const char* text;
  } cases[] = {
      {"10", "壹拾 "},
      {"101", "壹佰零壹 "},
      {"1010", "壹仟零壹拾 "},
      {"10001", "壹万零壹 "},
      {"100000", "壹拾万 "},
      {"100100", "壹拾万零壹佰 "},
      {"12345", "壹万贰仟叁佰肆拾伍 "},
      {"100000000", "壹亿 "},
      {"100010000", "壹亿零壹万 "},
      {"100000001", "壹亿零壹 "},
      {"1000000000001", "壹万亿零壹 "},
      {"1,000", "壹仟 "},
      {"7", "柒 "},
      {"9999999999999999", "玖仟玖佰玖拾玖万亿玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖 "},
      {"0", ""},
      {"", ""},
      {"007", ""},
      {",", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GU::SwitchScoreString(c.digits), c.text) << c.digits;
}

TEST(ScoreString, RejectsWhatItCannotSpell) {
  // Four groups of four digits are the most there are units for, so 16 digits still pass in the
  // table above.
  EXPECT_THROW(GU::SwitchScoreString("10000000000000000"), std::out_of_range);  // 17 digits
  EXPECT_THROW(GU::SwitchScoreString("12a4"), std::invalid_argument);
  EXPECT_THROW(GU::SwitchScoreString("-12"), std::invalid_argument);
  EXPECT_THROW(GU::SwitchScoreString("1.5"), std::invalid_argument);
}

// A text is kept whole only if it is narrower than the limit; the character that reaches the limit
// is cut and "..." follows, which isn't counted. Ideographs are 2 wide: in "a中b" the widths add up
// to 1, 3, 4, so a limit of 5 keeps it and a limit of 4 cuts the b.
TEST(DisplayWidth, CutsMixedChineseAndLatinTexts) {
  const struct {
    const char* text;
    int width;
    const char* cut;
  } cases[] = {
      {"abc", 4, "abc"},      {"abcd", 4, "abc..."},
      {"中文字", 4, "中..."}, {"", 4, ""},
      {"abc", 0, "..."},      {"abc", 1, "..."},
      {"a中b", 5, "a中b"},    {"a中b", 4, "a中..."},
      {"a中b", 3, "a..."},    {"玩家name很长", 8, "玩家nam..."},
      {"ꀀꀀ", 3, "ꀀꀀ"},  // U+A000 is outside the ideograph block: width 1
      {"😀x", 4, "😀x"},      // two code units of width 1 each
      {"a😀", 3, "a..."},    // the pair would end on the limit: cut whole, never halved
      {"a😀", 2, "a..."},    // only its first half would fit: still cut whole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GU::SubString(c.text, c.width), c.cut) << c.text << " / " << c.width;
  }
}

TEST(DisplayWidth, LengthsAndNonAscii) {
  EXPECT_EQ(GU::GetStringLength("中a"), 3);
  EXPECT_EQ(GU::GetStringLength(""), 0);
  EXPECT_EQ(GU::GetStringLength("ꀀ"), 1);
  EXPECT_EQ(GU::GetStringLength("一龥鿿"), 6);  // both ends of the block
  EXPECT_EQ(GU::GetStringLength("😀"), 2);
  EXPECT_EQ(GU::GetStringLength("\xff\xfe"), 2);  // broken bytes are measured, not dropped
  // Despite the name, any character beyond ASCII counts.
  EXPECT_TRUE(GU::IsHasChineseWords("é"));
  EXPECT_TRUE(GU::IsHasChineseWords("abc中"));
  EXPECT_FALSE(GU::IsHasChineseWords("plain ASCII ~"));
  EXPECT_FALSE(GU::IsHasChineseWords(""));
}

TEST(CharacterArrays, NulTerminatedBuffersAndBrokenSurrogates) {
  // The first 0 ends the text, so the end is 3 and the two z after it are ignored. Without a 0 the
  // end is the length of the buffer.
  const std::vector<std::uint16_t> buffer = {u'玩', u'家', 'A', 0, 'z', 'z'};
  EXPECT_EQ(GU::GetCharEnd(buffer), 3);
  EXPECT_EQ(GU::CharToString(buffer), std::optional<std::string>("玩家A"));
  // A buffer that starts with 0 gives no value at all, the same as an empty buffer, and not an
  // empty string.
  EXPECT_EQ(GU::CharToString({0, 'a'}), std::nullopt);
  EXPECT_EQ(GU::CharToString({}), std::nullopt);
  EXPECT_EQ(GU::GetCharEnd({'a', 'b'}), 2);

  // D83D and DE00 form one pair and become one character; a half without its partner becomes
  // U+FFFD and its neighbours are kept.
  EXPECT_EQ(GU::Char2String(std::vector<std::uint16_t>{0xD83D, 0xDE00, 'x'}), "😀x");
  EXPECT_EQ(GU::Char2String(std::vector<std::uint16_t>{'a', 0xD83D, 'b'}), "a\uFFFDb");
  EXPECT_EQ(GU::Char2String(std::vector<std::uint16_t>{0xDE00}), "\uFFFD");
  EXPECT_EQ(GU::Char2String(std::nullopt), "?");
}

TEST(IPToUInt32, FirstOctetInTheLowestByte) {
  // 1 + 2*256 + 3*65536 + 4*16777216 = 67305985.
  EXPECT_EQ(GU::IPToUInt32("1.2.3.4"), 67305985u);
  EXPECT_EQ(GU::IPToUInt32("255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(GU::IPToUInt32("192.168.0.1"), 0x0100A8C0u);
  EXPECT_EQ(GU::IPToUInt32("1.2.3.4.5"), 67305985u);  // parts past the fourth are not read
  EXPECT_EQ(GU::IPToUInt32(" 1.2.3.4 "), 67305985u);
}

// The exception tells the kinds of mistake apart: fewer than four parts is out_of_range, a part
// that isn't a number (also an empty one) is invalid_argument, and a number outside 0 to 255 is
// overflow_error.
TEST(IPToUInt32, MalformedAddressesFail) {
  EXPECT_THROW(GU::IPToUInt32("1.2.3"), std::out_of_range);
  EXPECT_THROW(GU::IPToUInt32(""), std::out_of_range);
  EXPECT_THROW(GU::IPToUInt32("a.b.c.d"), std::invalid_argument);
  EXPECT_THROW(GU::IPToUInt32("1..3.4"), std::invalid_argument);
  EXPECT_THROW(GU::IPToUInt32("-1.2.3.4"), std::overflow_error);
  EXPECT_THROW(GU::IPToUInt32("1.2.3.256"), std::overflow_error);
  EXPECT_THROW(GU::IPToUInt32("1.2.3.99999999999999999999"), std::overflow_error);
  EXPECT_EQ(GU::IPToUInt32("1.2.3.255"), 0xFF030201u);
}

// Reading uses the index modulo 32, so 32 reads bit 0 and -1 reads bit 31, the sign bit. Writing
// refuses index 32 instead of wrapping, so the two can't be swapped freely for indexes out of
// range.
TEST(Bits, GetWrapsAtThirtyTwoAndSetChecksTheIndex) {
  EXPECT_TRUE(GU::GetBitValue(1, 0));
  EXPECT_TRUE(GU::GetBitValue(1, 32));
  EXPECT_FALSE(GU::GetBitValue(1, 1));
  EXPECT_TRUE(GU::GetBitValue(std::numeric_limits<std::int32_t>::min(), 31));
  EXPECT_TRUE(GU::GetBitValue(std::numeric_limits<std::int32_t>::min(), -1));
  EXPECT_EQ(GU::SetBitValue(0, 31, true), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(GU::SetBitValue(0xFF, 0, false), 0xFE);
  // 5 is binary 101; setting bit 1 gives 111, which is 7.
  EXPECT_EQ(GU::SetBitValue(5, 1, true), 7);
  EXPECT_EQ(GU::SetBitValue(-1, 31, false), std::numeric_limits<std::int32_t>::max());
  try {
    GU::SetBitValue(0, 32, true);
    ADD_FAILURE() << "index 32 accepted";
  } catch (const std::out_of_range& e) {
    EXPECT_NE(std::string(e.what()).find("index"), std::string::npos);
  }
}

TEST(Random, StaysInsideItsBounds) {
  bool sawLow = false;
  for (int i = 0; i < 2000; ++i) {
    const float f = GU::Random(-1.5f, 2.5f);
    EXPECT_GE(f, -1.5f);
    EXPECT_LE(f, 2.5f);
    // RandomInt leaves out its upper bound, so 3 to 6 yields 3, 4 or 5 as a whole number in a
    // float. Random may return its upper bound.
    const float n = GU::RandomInt(3, 6);
    EXPECT_GE(n, 3.0f);
    EXPECT_LT(n, 6.0f);
    EXPECT_EQ(n, static_cast<float>(static_cast<int>(n)));
    sawLow = sawLow || n == 3.0f;
  }
  EXPECT_TRUE(sawLow);
  // Equal bounds are allowed and return that value, although the range without its upper end would
  // be empty.
  EXPECT_EQ(GU::RandomInt(4, 4), 4.0f);
  EXPECT_EQ(GU::RandomInt(4, 5), 4.0f);
  EXPECT_EQ(GU::Random(2.0f, 2.0f), 2.0f);
  // The span of these bounds, 2^32 - 1, doesn't fit in 32 signed bits. Only the lower bound is
  // checked, because a float can't hold the largest int exactly and results near it round up to
  // 2^31.
  const float extreme = GU::RandomInt(std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max());
  EXPECT_GE(extreme, static_cast<float>(std::numeric_limits<std::int32_t>::min()));
}

}  // namespace
}  // namespace quill::util

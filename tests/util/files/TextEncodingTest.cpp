/*
 * Checks conversion between UTF-8, UTF-16 and GBK in both directions, and what stands in for input
 * that can't be converted.
 */
#include "base/TextEncoding.h"

#include <gtest/gtest.h>

#include "base/GbkText.h"

namespace quill {
namespace {

TEST(TextEncodingTest, Utf16RoundTripsAndRepairsBrokenInput) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  EXPECT_EQ(encoding::Utf8ToUtf16(text), u"a\u00E9\u4E2D\U0001F600");
  EXPECT_EQ(encoding::Utf16ToUtf8(encoding::Utf8ToUtf16(text)), text);
  // Rejected sequences give one U+FFFD per byte here: the three overlong bytes E0 80 80 turn into
  // three marks, not one.
  const std::pair<std::string, std::string> broken[] = {
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate in UTF-8
  };
  for (const auto& [in, out] : broken) EXPECT_EQ(encoding::SanitizeUtf8(in), out);
  EXPECT_EQ(encoding::Utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
}

TEST(TextEncodingTest, GbkConvertsBothWays) {
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
  const std::string gbk = "\xD6\xD0\xCE\xC4";
  EXPECT_EQ(gbk::FromUtf8(chinese), gbk);
  EXPECT_EQ(gbk::ToUtf8(gbk), chinese);
  // The literal is split because "\xFFc" would be read as one longer hex escape.
  EXPECT_EQ(gbk::ToUtf8("ab\xFF"
                        "c"),
            "ab\xEF\xBF\xBD"
            "c");
  // Four UTF-8 bytes give a single '?': replacement goes by character.
  EXPECT_EQ(gbk::FromUtf8("x\xF0\x9F\x98\x80y"), "x?y");
}

}  // namespace
}  // namespace quill

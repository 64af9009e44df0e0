/*
 * Checks the conversions between UTF-8, UTF-16 and GBK, including what replaces input that cannot
 * be converted.
 */
#include "base/TextEncoding.h"

#include <gtest/gtest.h>

#include "base/GbkText.h"

namespace quill::util {
namespace {

TEST(TextEncodingTest, Utf16RoundTripsAndRepairsBrokenInput) {
  const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  EXPECT_EQ(base::Utf8ToUtf16(text), u"a\u00E9\u4E2D\U0001F600");
  EXPECT_EQ(base::Utf16ToUtf8(base::Utf8ToUtf16(text)), text);
  // Each rejected byte gives its own U+FFFD, so the three-byte overlong and surrogate forms become
  // three marks, not one.
  const std::pair<std::string, std::string> broken[] = {
      {"\xFF", "\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate in UTF-8
  };
  for (const auto& [in, out] : broken) EXPECT_EQ(base::SanitizeUtf8(in), out);
  // A low surrogate without its high half is replaced as well.
  EXPECT_EQ(base::Utf16ToUtf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
}

TEST(TextEncodingTest, GbkConvertsBothWays) {
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
  const std::string gbk = "\xD6\xD0\xCE\xC4";
  EXPECT_EQ(base::Utf8ToGbk(chinese), gbk);
  EXPECT_EQ(base::GbkToUtf8(gbk), chinese);
  EXPECT_EQ(base::GbkToUtf8("ab\xFF"
                            "c"),
            "ab\xEF\xBF\xBD"
            "c");
  // The emoji has no GBK form and becomes one "?", although it takes four bytes in UTF-8.
  EXPECT_EQ(base::Utf8ToGbk("x\xF0\x9F\x98\x80y"), "x?y");
}

}  // namespace
}  // namespace quill::util

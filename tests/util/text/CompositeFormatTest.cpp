// Composite format texts filled from a JSON array.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "util/GameUtilsFormat.h"

namespace quill::util {
namespace {

TEST(Format, FillsPlaceholdersFromAJsonArray) {
  const struct {
    const char* format;
    const char* param;
    const char* text;
  } cases[] = {
      {"{0}获得{1}金币", R"(["玩家", 500])", "玩家获得500金币"},
      {"{1}-{0}-{1}", R"(["a", "b"])", "b-a-b"},
      {"{{{0}}}", R"([7])", "{7}"},
      {"[{0,5}]", R"(["ab"])", "[   ab]"},
      {"[{0,-5}]", R"(["ab"])", "[ab   ]"},
      {"[{0,4}]", R"(["中文"])", "[  中文]"},  // columns count characters, not bytes
      {"{0:D5}", R"([42])", "00042"},
      {"{0:D3}", R"([-7])", "-007"},
      {"{0:X}", R"([255])", "FF"},
      {"{0:x4}", R"([255])", "00ff"},
      {"{0:N0}", R"([1234567])", "1,234,567"},
      {"{0:N}", R"([1234.5])", "1,234.50"},
      {"{0:F1}", R"([2.25])", "2.2"},
      {"{0:0.00}", R"([3.14159])", "3.14"},
      {"{0:#,##0}", R"([-1234567])", "-1,234,567"},
      {"{0}", R"([0.1])", "0.1"},
      {"{0}|{1}|{2}", R"([true, false, null])", "True|False|"},
      {"{0}", R"([[1,2]])", "[1,2]"},
      {"{0:D9}", R"(["text"])", "text"},  // a string ignores its specifier
      {"{0 , 3 }", R"(["x"])", "  x"},
      {"no placeholders", "[]", "no placeholders"},
      {"{0}", R"([-9223372036854775808])", "-9223372036854775808"},
      {"{0}", R"([18446744073709551615])", "18446744073709551615"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GameUtilsFormat::Format(c.format, c.param), c.text) << c.format << " " << c.param;
  }
}

TEST(Format, MalformedInputIsAnError) {
  const struct {
    const char* format;
    const char* param;
  } cases[] = {
      {"{0}", "{\"a\":1}"},  // not an array
      {"{0}", "[1"},         // not JSON
      {"{1}", "[1]"},        // index beyond the array
      {"{0", "[1]"},         // item not closed
      {"{0:D", "[1]"},
      {"a } b", "[]"},  // lone closing brace
      {"{x}", "[1]"},
      {"{-1}", "[1]"},
      {"{ 0}", "[1]"},
      {"{0:Q}", "[1]"},        // unknown specifier
      {"{0:D}", "[1.5]"},      // decimal digits of a fraction
      {"{0,1000000}", "[1]"},  // alignment beyond the limit
      {"{0,99999999999}", "[1]"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(GameUtilsFormat::Format(c.format, c.param), std::invalid_argument)
        << c.format << " " << c.param;
  }
}

TEST(Format, ResultSizeIsBounded) {
  std::string format;
  for (int i = 0; i < 10; ++i) format += "{0,999999}";
  EXPECT_THROW(GameUtilsFormat::Format(format, "[1]"), std::invalid_argument);
}

}  // namespace
}  // namespace quill::util

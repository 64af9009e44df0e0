/*
 * Checks how boxed values become integers and text. Doubles are rounded first, halves to even, and
 * range-checked afterwards, while integer texts are held to the exact limits of the target type.
 * Values that do not fit raise ValueConversionError instead of wrapping.
 */
#include "net/BoxedValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace quill::net {
namespace {

TEST(BoxedValueTest, IntegerBoundsAreExactAfterRounding) {
  EXPECT_EQ(Boxed::ToInt32(-2147483648.5),
            std::numeric_limits<std::int32_t>::min());  // ties to even
  EXPECT_THROW(Boxed::ToInt32(-2147483649.0), ValueConversionError);
  EXPECT_EQ(Boxed::ToInt32(2147483647.4), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(Boxed::ToUInt16(-0.5), 0);
  EXPECT_THROW(Boxed::ToUInt16(-0.6), ValueConversionError);
  // This is 2^63, one above the largest value. The largest value itself has no exact double and
  // rounds up to 2^63, so a comparison against it as a double would let this through.
  EXPECT_THROW(Boxed::ToInt64(9223372036854775808.0), ValueConversionError);
  EXPECT_EQ(Boxed::ToInt64(std::string("-9223372036854775808")),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_THROW(Boxed::ToInt64(std::string("9223372036854775808")), ValueConversionError);
  EXPECT_EQ(Boxed::ToUInt64(std::string("18446744073709551615")),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_THROW(Boxed::ToUInt64(std::string("18446744073709551616")), ValueConversionError);
  EXPECT_THROW(Boxed::ToUInt32(std::int64_t{-1}), ValueConversionError);
  EXPECT_EQ(Boxed::ToUInt32(std::string("-0")), 0u);
}

TEST(BoxedValueTest, TextFormsOfNumbers) {
  const std::pair<BoxedValue, std::string> cases[] = {
      {12.0, "12"},
      {1.5, "1.5"},
      {-0.25, "-0.25"},
      {1e15, "1E+15"},
      {1e-5, "1E-05"},
      {0.1 + 0.2, "0.3"},
      {123456789012345.0, "123456789012345"},
      {std::int64_t{-42}, "-42"},
      {false, "False"},
      {std::string("x"), "x"},
  };
  // The sum 0.1 + 0.2 is not exactly 0.3 in binary, so its text must be rounded to fewer digits
  // than a round trip needs.
  for (const auto& [value, text] : cases) EXPECT_EQ(Boxed::ToText(value), text);
}

}  // namespace
}  // namespace quill::net

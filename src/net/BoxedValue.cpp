#include "net/BoxedValue.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/TextEncoding.h"

namespace quill::net {
namespace {

// [[noreturn]] lets a function with a result end in one of these helpers without a return
// statement, as the refused kinds in ToChar do.
[[noreturn]] void Overflow(const char* type) {
  throw ValueConversionError(std::string("Value was either too large or too small for ") + type +
                             ".");
}
[[noreturn]] void BadFormat(const std::string& text) {
  throw ValueConversionError("Input string was not in a correct format: \"" + text + "\"");
}
[[noreturn]] void BadCast(const char* from, const char* to) {
  throw ValueConversionError(std::string("Invalid cast from '") + from + "' to '" + to + "'.");
}

// Space, or tab through carriage return; unlike std::isspace, the answer does not depend on the
// locale.
bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The result points into the caller's text, which must outlive it. Blank text gives an empty view,
// so callers test for that before calling front().
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// An integer text: optional white space, an optional sign, decimal digits, optional white space.
template <class T>
T ParseInteger(const std::string& text, const char* type) {
  std::string_view s = Trim(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Stops empty text, blank text and a lone sign, which the digit loop would otherwise turn into
  // 0.
  if (s.empty()) BadFormat(text);
  std::uint64_t magnitude = 0;
  // Overflow is only noted during the loop, so a bad character further on still wins: thirty nines
  // followed by "x" is a format error, not a range error.
  bool tooBig = false;
  for (char c : s) {
    if (c < '0' || c > '9') BadFormat(text);
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so the product cannot wrap. For digit 5 the bound is
    // 1844674407370955161, which lets 18446744073709551615 through; for digit 6 it is one lower,
    // so 18446744073709551616 is refused.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      tooBig = true;
    else
      magnitude = magnitude * 10 + digit;
  }
  if (tooBig) Overflow(type);
  if (negative) {
    // "-0" is valid for unsigned targets too; their other negative texts are range errors.
    if (magnitude == 0) return 0;
    if constexpr (std::is_unsigned_v<T>)
      Overflow(type);
    else {
      // The magnitude of T's minimum, found without negating the minimum itself, which would
      // overflow for int64. For int8: -(-128 + 1) + 1 = 128.
      const std::uint64_t limit =
          static_cast<std::uint64_t>(-(std::numeric_limits<T>::min() + 1)) + 1;
      if (magnitude > limit) Overflow(type);
      // Taking 1 off before the cast keeps the largest magnitude within int64: 128 becomes -127 -
      // 1 = -128, and 2^63 reaches the int64 minimum the same way.
      return static_cast<T>(-static_cast<std::int64_t>(magnitude - 1) - 1);
    }
  }
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) Overflow(type);
  return static_cast<T>(magnitude);
}

double ParseFloating(const std::string& text) {
  std::string_view s = Trim(text);
  std::string_view digits = s;
  if (!digits.empty() && digits.front() == '+')
    digits.remove_prefix(1);
  else if (!digits.empty() && digits.front() == '-')
    digits.remove_prefix(1);
  // from_chars would accept "inf" and "nan", so a digit or point must follow the sign. This also
  // refuses "+-5", which would pass as -5 once the plus is skipped.
  if (digits.empty() ||
      !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.'))
    BadFormat(text);
  double value = 0;
  // from_chars takes a leading minus but not a leading plus.
  const char* begin = s.data() + (s.front() == '+' ? 1 : 0);
  const auto [end, ec] =
      std::from_chars(begin, s.data() + s.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) Overflow("Double");
  // Parsing must reach the end of the trimmed text, or "1.5x" would pass as 1.5.
  if (ec != std::errc() || end != s.data() + s.size()) BadFormat(text);
  return value;
}

// Halves to the even neighbour, whatever rounding mode the process is in.
double RoundHalfEven(double v) {
  const double floor = std::floor(v);
  const double diff = v - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  // An exact half: 2.5 has the even floor 2 and stays there, 3.5 goes up to 4, and -2.5 has the
  // odd floor -3 and goes up to -2.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

template <class T>
T FromDouble(double v, const char* type) {
  // NaN makes both range comparisons below false, so it would reach the cast, which is undefined
  // for it.
  if (std::isnan(v)) Overflow(type);
  // Rounding comes before the range check: for int8, 127.4 fits as 127 but 127.5 becomes 128 and
  // throws, while -0.5 becomes 0 and fits even unsigned types.
  const double r = RoundHalfEven(v);
  // 2^63 and 2^64 are exact doubles; every other bound is exactly representable as well.
  const double upperExclusive =
      static_cast<double>(std::numeric_limits<T>::max()) + (sizeof(T) >= 8 ? 0.0 : 1.0);
  const double lower = static_cast<double>(std::numeric_limits<T>::min());
  // The upper bound is max + 1, 128 for int8. A 64-bit max already rounds up to that power of two
  // when converted to double, so nothing is added there. Infinities fail this test as well.
  if (r < lower || r >= upperExclusive) Overflow(type);
  return static_cast<T>(r);
}

template <class T>
T FromInt64(std::int64_t v, const char* type) {
  if constexpr (std::is_unsigned_v<T>) {
    // The sign is tested first because the cast would turn -1 into 2^64 - 1, which uint64 would
    // accept.
    if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) Overflow(type);
  } else {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) Overflow(type);
  }
  return static_cast<T>(v);
}

template <class T>
T ToInteger(const BoxedValue& value, const char* type) {
  struct Visitor {
    const char* type;
    T operator()(std::monostate) const { return 0; }
    T operator()(bool b) const { return b ? 1 : 0; }
    T operator()(std::int64_t v) const { return FromInt64<T>(v, type); }
    T operator()(double v) const { return FromDouble<T>(v, type); }
    // Texts are not read as fractions: the number 1.5 converts to 2, but the text "1.5" is a
    // format error.
    T operator()(const std::string& s) const { return ParseInteger<T>(s, type); }
  };
  return std::visit(Visitor{type}, value);
}

}  // namespace

std::int8_t Boxed::ToSByte(const BoxedValue& v) {
  return ToInteger<std::int8_t>(v, "SByte");
}
std::uint8_t Boxed::ToByte(const BoxedValue& v) {
  return ToInteger<std::uint8_t>(v, "Byte");
}
std::int16_t Boxed::ToInt16(const BoxedValue& v) {
  return ToInteger<std::int16_t>(v, "Int16");
}
std::uint16_t Boxed::ToUInt16(const BoxedValue& v) {
  return ToInteger<std::uint16_t>(v, "UInt16");
}
std::int32_t Boxed::ToInt32(const BoxedValue& v) {
  return ToInteger<std::int32_t>(v, "Int32");
}
std::uint32_t Boxed::ToUInt32(const BoxedValue& v) {
  return ToInteger<std::uint32_t>(v, "UInt32");
}
std::int64_t Boxed::ToInt64(const BoxedValue& v) {
  return ToInteger<std::int64_t>(v, "Int64");
}
std::uint64_t Boxed::ToUInt64(const BoxedValue& v) {
  return ToInteger<std::uint64_t>(v, "UInt64");
}

double Boxed::ToDouble(const BoxedValue& value) {
  struct Visitor {
    double operator()(std::monostate) const { return 0; }
    double operator()(bool b) const { return b ? 1 : 0; }
    double operator()(std::int64_t v) const { return static_cast<double>(v); }
    double operator()(double v) const { return v; }
    double operator()(const std::string& s) const { return ParseFloating(s); }
  };
  return std::visit(Visitor{}, value);
}

float Boxed::ToSingle(const BoxedValue& value) {
  const double d = ToDouble(value);
  // Only finite values are checked; infinities and NaN carry over to float unchanged.
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) Overflow("Single");
  return static_cast<float>(d);
}

bool Boxed::ToBoolean(const BoxedValue& value) {
  struct Visitor {
    bool operator()(std::monostate) const { return false; }
    bool operator()(bool b) const { return b; }
    bool operator()(std::int64_t v) const { return v != 0; }
    bool operator()(double v) const { return v != 0; }
    // Only the two words count, in any letter case and with white space around them. The text "1"
    // throws, although the number 1 is true.
    bool operator()(const std::string& s) const {
      std::string t(Trim(s));
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (t == "true") return true;
      if (t == "false") return false;
      throw ValueConversionError("String was not recognized as a valid Boolean: \"" + s + "\"");
    }
  };
  return std::visit(Visitor{}, value);
}

char16_t Boxed::ToChar(const BoxedValue& value) {
  struct Visitor {
    char16_t operator()(std::monostate) const { return 0; }
    char16_t operator()(bool) const { BadCast("Boolean", "Char"); }
    char16_t operator()(std::int64_t v) const {
      return static_cast<char16_t>(FromInt64<std::uint16_t>(v, "Char"));
    }
    char16_t operator()(double) const { BadCast("Double", "Char"); }
    char16_t operator()(const std::string& s) const {
      // The text is not trimmed, so a single space is a valid character. "7" gives the character
      // 7, code 55, while the integer 7 gives code 7. A character outside the basic plane takes
      // two units and is refused.
      const std::u16string units = base::Utf8ToUtf16(s);
      if (units.size() != 1)
        throw ValueConversionError("String must be exactly one character long.");
      return units[0];
    }
  };
  return std::visit(Visitor{}, value);
}

std::string Boxed::ToText(const BoxedValue& value) {
  struct Visitor {
    std::string operator()(std::monostate) const {
      throw ValueConversionError("Value cannot be null.");
    }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      if (std::isnan(v)) return "NaN";
      if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
      // Covers negative zero too, which the format below would print as "-0".
      if (v == 0) return "0";
      char text[40];
      // Fifteen digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". The longest result,
      // sign, digits, point and a three-digit exponent, is 22 characters, well within the array.
      std::snprintf(text, sizeof text, "%.15G", v);
      return text;
    }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, value);
}

}  // namespace quill::net

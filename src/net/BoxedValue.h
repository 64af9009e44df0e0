#pragma once
// A value of any script kind (nil, boolean, number, text) on its way into a typed field,
// with the conversions that ByteBuffer's typed write applies: numbers of other kinds and
// numeric texts convert, fractions round to the nearest integer with halves to the even
// one, and values outside the target's range, or of a kind that does not convert, throw
// ValueConversionError.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace quill::net {

using BoxedValue = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

class ValueConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Boxed {
 public:
  Boxed() = delete;

  // Each throws ValueConversionError on a value it cannot convert. nil gives zero / false.
  static std::int8_t ToSByte(const BoxedValue& value);
  static std::uint8_t ToByte(const BoxedValue& value);
  static std::int16_t ToInt16(const BoxedValue& value);
  static std::uint16_t ToUInt16(const BoxedValue& value);
  static std::int32_t ToInt32(const BoxedValue& value);
  static std::uint32_t ToUInt32(const BoxedValue& value);
  static std::int64_t ToInt64(const BoxedValue& value);
  static std::uint64_t ToUInt64(const BoxedValue& value);
  static float ToSingle(const BoxedValue& value);
  static double ToDouble(const BoxedValue& value);
  static bool ToBoolean(const BoxedValue& value);
  // A UTF-16 code unit: from an integer in 0..65535 or a text of exactly one unit.
  static char16_t ToChar(const BoxedValue& value);
  // The value's ordinary text form: "True"/"False", integers in decimal, other numbers with
  // up to 15 significant digits ("1.5", "1E+15"). nil throws.
  static std::string ToText(const BoxedValue& value);
};
}  // namespace quill::net

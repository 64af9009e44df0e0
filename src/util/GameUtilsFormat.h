#pragma once
// GameUtils: numbers, money, scores and times as the game's Chinese-language screens show
// them. Scripts see one static class GameUtils; its parts are built in several headers
// that reopen this namespace (formatting here, files and saved data, identity and device).
//
// Texts are UTF-8. Widths and cuts count UTF-16 code units, as the screens were designed
// for: a CJK unified ideograph (U+4E00..U+9FFF) is two units wide, any other unit one.
//
// Failures that scripts must see are thrown (std::invalid_argument for malformed input,
// std::out_of_range for indexes and bit numbers, std::overflow_error for numbers that do
// not fit); the binding layer turns them into Lua errors.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/LocalDateTime.h"

namespace quill::util {

class GameUtilsFormat {
 public:
  GameUtilsFormat() = delete;

  // Decimal with "," every four digits (the 万 grouping): 123456789 -> "1,2345,6789",
  // -12345 -> "-1,2345". Never a comma right after the minus sign.
  static std::string ToMoneyString(std::int64_t score);

  // Keeps only the digits of `tempStr` (a minus sign is dropped too) and groups them as
  // ToMoneyString does; "" when no digit is left. More digits than an int64 holds throw.
  static std::string ExceptMoneyString(std::string_view tempStr);

  // `aString` without its commas; the argument is set to the same value (unchanged when empty).
  static std::string RemoveComma(std::string& aString);

  // The amount in Chinese capital numerals, with the ones place written as one trailing
  // space: "12345" -> "壹万贰仟叁佰肆拾伍 ". Commas are allowed; "" for an empty text or one
  // starting with "0". More than 16 digits, or any character but digits and commas, throw.
  static std::string SwitchScoreString(std::string_view aString);

  // The longest prefix whose width stays strictly below `lenth`, plus "..." when anything
  // was cut. A character of two code units is kept or cut whole.
  static std::string SubString(std::string_view aString, int lenth);
  static int GetStringLength(std::string_view aString);
  // True when any character is outside 7-bit ASCII.
  static bool IsHasChineseWords(std::string_view aString);

  // Character arrays are arrays of UTF-16 code units. Char2String of a missing array logs
  // the error and returns "?"; CharToString reads a NUL-terminated buffer (nullopt when empty).
  static std::string Char2String(const std::optional<std::vector<std::uint16_t>>& chars);
  static std::optional<std::string> CharToString(const std::vector<std::uint16_t>& value);
  static int GetCharEnd(const std::vector<std::uint16_t>& value);

  // Composite formatting: "{0}", "{1,-8}", "{2:D4}" filled from the JSON array `param`;
  // "{{" and "}}" are literal braces. Strings are inserted as they are, integers in decimal.
  static std::string Format(std::string_view tempStr, std::string_view param);

  // "1.2.3.4" -> 0x04030201 (the first octet in the lowest byte).
  static std::uint32_t IPToUInt32(std::string_view address);

  static bool GetBitValue(std::int32_t from, std::int32_t byteIndex);
  static std::int32_t SetBitValue(std::int32_t value, std::uint16_t index, bool bitValue);

  // min <= result <= max.
  static float Random(float min, float max);
  // min <= result < max (min when they are equal), as a float.
  static float RandomInt(std::int32_t min, std::int32_t max);

  // Milliseconds since 1970-01-01 00:00 UTC as a local date-time; a stamp beyond the
  // calendar logs the error and gives the current local time.
  static LocalDateTime StampToString(std::int64_t timeStamp);
  // The same as "yyyy-MM-dd  HH:mm:ss" (two spaces).
  static std::string StampToStrings(std::int64_t timeStamp);
  // "yyyy-MM-dd", "yyyy/MM/dd", each optionally followed by " HH:mm[:ss[.fff]]" (or "T"
  // before the time); anything else logs "Time Type Error!!" and gives the current local time.
  static LocalDateTime StringToDateTime(std::string_view timeStr);
};

}  // namespace quill::util

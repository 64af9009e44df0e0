/*
 * Converts numbers, amounts, times, bit patterns and UTF-16 arrays to and from the texts and
 * values that scripts work with. Money text passes through RemoveComma and ParseInt64 before
 * ToMoneyString groups it again, and IPToUInt32 reads its parts with the same ParseInt64. Width
 * questions share UnitWidth, so GetStringLength and SubString agree on how wide a text is. Bad
 * numbers, arguments and bit indexes throw, while unusable dates and stamps are logged and
 * replaced by the current time. The random generator behind Random and RandomInt is the one piece
 * of state kept between calls.
 */
#include "util/GameUtilsFormat.h"

#include <array>
#include <charconv>
#include <limits>
#include <random>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/Utf16View.h"
#include "engine/runtime/Log.h"
#include "util/CompositeFormat.h"

namespace quill::util {
namespace {

using engine::LogError;
using engine::LogInfo;

// Indexed by digit value, so '5' - '0' picks 伍.
constexpr std::array<std::string_view, 11> kDigitNames = {"零", "壹", "贰", "叁", "肆", "伍",
                                                          "陆", "柒", "捌", "玖", "拾"};
// Indexed by distance from the ones place: 4 gives 万, 8 gives 亿, 12 gives 万亿. Entry 0 is the
// trailing space of SwitchScoreString, and the table's size is that method's limit on digits.
constexpr std::array<std::string_view, 16> kPlaceNames = {" ",    "拾", "佰", "仟", "万", "拾",
                                                          "佰",   "仟", "亿", "拾", "佰", "仟",
                                                          "万亿", "拾", "佰", "仟"};

// Plain ASCII comparison, independent of the locale. The bytes of multi-byte UTF-8 characters fall
// outside the range whether char is signed or not.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Surrogates lie outside the range and count one each, so a character made of a surrogate pair is
// two wide in total.
int UnitWidth(char16_t unit) {
  return unit >= 0x4E00 && unit <= 0x9FFF ? 2 : 1;
}

bool IsDotNetSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Integer text as the platform's integer parser reads it: surrounding white space and one
// leading sign allowed, then decimal digits only.
std::int64_t ParseInt64(std::string_view text, const char* what) {
  while (!text.empty() && IsDotNetSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsDotNetSpace(text.back())) text.remove_suffix(1);
  // One sign is taken off at most: "--5" and "- 5" still hold a non-digit afterwards and are
  // refused.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // An empty text, blanks alone and a lone sign all end up empty here and throw. The message
  // quotes what is left after stripping, not the caller's full text.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    throw std::invalid_argument(std::string(what) + ": \"" + std::string(text) +
                                "\" is not an integer");
  }
  // Accumulate negatively so that the most negative value parses too.
  std::int64_t value = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char c : text) {
    const int digit = c - '0';
    // Tests before multiplying, because signed overflow is undefined. Division truncates towards
    // zero, which gives the exact lower bound: with value -922337203685477580, digit 8 passes and
    // yields the minimum, while digit 9 raises the bound to -922337203685477579 and throws.
    if (value < (kMin + digit) / 10) {
      throw std::overflow_error(std::string(what) + ": value was too large for a 64-bit integer");
    }
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so "9223372036854775808" without a minus must be
    // refused before the negation.
    if (value == kMin) {
      throw std::overflow_error(std::string(what) + ": value was too large for a 64-bit integer");
    }
    value = -value;
  }
  return value;
}

// Random and RandomInt take from the same sequence, so a call to one changes what the other
// returns next.
std::mt19937& RandomEngine() {
  // One generator per thread keeps draws lock-free; scripts only ever draw on the main thread.
  thread_local std::mt19937 engine{std::random_device{}()};
  return engine;
}

// Reads a run of minDigits to maxDigits digits at pos. A longer run fails instead of being split:
// with a maximum of 2, "123" is refused, not read as 12. out is written on success alone, but pos
// may have moved on failure, so callers give up at once. The largest maximum in use, 7, keeps
// value well inside an int.
bool ReadFixedDigits(std::string_view text, std::size_t& pos, int minDigits, int maxDigits,
                     int& out) {
  int digits = 0;
  int value = 0;
  while (pos < text.size() && IsDigit(text[pos]) && digits < maxDigits) {
    value = value * 10 + (text[pos++] - '0');
    ++digits;
  }
  if (digits < minDigits || (pos < text.size() && IsDigit(text[pos]))) return false;
  out = value;
  return true;
}

// Works on a local value and copies it to out after the whole text has matched, so a failed parse
// leaves out untouched.
bool ParseDateTimeText(std::string_view text, LocalDateTime& out) {
  while (!text.empty() && IsDotNetSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsDotNetSpace(text.back())) text.remove_suffix(1);
  std::size_t pos = 0;
  LocalDateTime value;
  if (!ReadFixedDigits(text, pos, 4, 4, value.Year)) return false;
  if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return false;
  // The second separator must match the first: "2024/05/06" passes, "2024-05/06" does not.
  const char separator = text[pos++];
  if (!ReadFixedDigits(text, pos, 1, 2, value.Month)) return false;
  if (pos >= text.size() || text[pos++] != separator) return false;
  if (!ReadFixedDigits(text, pos, 1, 2, value.Day)) return false;
  if (!IsCalendarDate(value.Year, value.Month, value.Day)) return false;

  if (pos < text.size()) {
    if (text[pos] == 'T') {
      ++pos;
    } else if (text[pos] == ' ') {
      while (pos < text.size() && text[pos] == ' ') ++pos;
    } else {
      return false;
    }
    // The hour may have one digit but minutes and seconds need two, so "9:05" is accepted and
    // "9:5" is not.
    if (!ReadFixedDigits(text, pos, 1, 2, value.Hour) || value.Hour > 23) return false;
    if (pos >= text.size() || text[pos++] != ':') return false;
    if (!ReadFixedDigits(text, pos, 2, 2, value.Minute) || value.Minute > 59) return false;
    if (pos < text.size() && text[pos] == ':') {
      ++pos;
      if (!ReadFixedDigits(text, pos, 2, 2, value.Second) || value.Second > 59) return false;
      if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int fraction = 0;
        const std::size_t start = pos;
        // The digit count is needed as well as the value, since ".5" and ".005" both read as 5.
        // Scaling to three digits gives 500 and 5, and ".1234567" is cut to 123 without rounding.
        if (!ReadFixedDigits(text, pos, 1, 7, fraction)) return false;
        std::size_t digits = pos - start;
        while (digits < 3) fraction *= 10, ++digits;
        while (digits > 3) fraction /= 10, --digits;
        value.Millisecond = fraction;
      }
    }
  }
  // Leftover text fails the parse, so a zone suffix such as "Z" is not accepted.
  if (pos != text.size()) return false;
  out = value;
  return true;
}

}  // namespace

std::string GameUtilsFormat::ToMoneyString(std::int64_t score) {
  if (score == 0) return "0";
  // to_chars writes no terminator, so the digits are bounded by end. Taking the digits from text
  // instead of negating score lets the smallest int64 work too.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, score);
  (void)ec;  // 24 bytes hold every int64
  const bool negative = score < 0;
  const char* first = digits + (negative ? 1 : 0);
  const std::size_t count = static_cast<std::size_t>(end - first);
  // A comma before every group of four counted from the right, none before the first.
  char out[40];
  std::size_t length = 0;
  if (negative) out[length++] = '-';
  for (std::size_t i = 0; i < count; ++i) {
    // count - i is the number of digits still to write. For 123456789 it is 8 at i = 1 and 4 at i
    // = 5, where the two commas go.
    if (i > 0 && (count - i) % 4 == 0) out[length++] = ',';
    out[length++] = first[i];
  }
  return std::string(out, length);
}

// Working byte by byte is sound for UTF-8, because no byte of a multi-byte character equals a
// comma.
std::string GameUtilsFormat::RemoveComma(std::string& aString) {
  if (aString.empty()) return "";
  std::string result;
  result.reserve(aString.size());
  for (char c : aString) {
    if (c != ',') result.push_back(c);
  }
  aString = result;
  return result;
}

// A decimal point is dropped like any other character, so "1,234.56" becomes 123456 and then
// "12,3456". Leading zeros vanish in the number: "007" gives "7".
std::string GameUtilsFormat::ExceptMoneyString(std::string_view tempStr) {
  std::string kept;
  for (char c : tempStr) {
    if (IsDigit(c) || c == ',') kept.push_back(c);
  }
  const std::string digits = RemoveComma(kept);
  if (digits.empty()) return "";
  return ToMoneyString(ParseInt64(digits, "ExceptMoneyString"));
}

std::string GameUtilsFormat::SwitchScoreString(std::string_view aString) {
  std::string text(aString);
  text = RemoveComma(text);
  // Runs before the length and character checks, so a text starting with "0" gives "" whatever
  // follows. It also guarantees a non-zero first digit, which the lookback below relies on.
  if (text.empty() || text[0] == '0') return "";
  if (text.size() > kPlaceNames.size()) {
    throw std::out_of_range("SwitchScoreString: more than 16 digits in \"" + text + "\"");
  }
  // Must come before the conversion, where text[i] - '0' serves directly as a table index.
  for (char c : text) {
    if (!IsDigit(c)) {
      throw std::invalid_argument("SwitchScoreString: \"" + text + "\" is not a decimal number");
    }
  }

  const std::size_t n = text.size();
  // The lookback by up to three digits cannot run past the start: the first digit is non-zero, so
  // the && chain stops there at the latest.
  auto zero = [&text](std::size_t i) { return text[i] == '0'; };
  std::string result;
  result.reserve(n * 6 + 1);  // a numeral and a place name of three bytes each per digit
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t place = n - 1 - i;
    const bool nextIsDigit = i + 1 < n && !zero(i + 1);
    if (!zero(i)) {
      result += kDigitNames[static_cast<std::size_t>(text[i] - '0')];
      result += kPlaceNames[place];
    } else if (place % 4 != 0) {
      // A run of zeros writes one 零, at its last zero and only if a non-zero digit follows:
      // "10500" gives "壹万零伍佰 ".
      if (nextIsDigit) result += kDigitNames[0];
    } else if ((place == 4 || place == 8) && zero(i - 1) && zero(i - 2) && zero(i - 3)) {
      // The whole group of four is empty: no 万/亿 of its own, at most one 零.
      if (nextIsDigit) result += kDigitNames[0];
    } else {
      // A zero that closes a group still carries the group's name when the group has a value:
      // "100000" gives "壹拾万 ". The ones place lands here as well and adds its space.
      result += kPlaceNames[place];
    }
  }
  return result;
}

std::string GameUtilsFormat::SubString(std::string_view aString, int lenth) {
  long long sum = 0;
  std::size_t cut = std::string_view::npos;
  base::Utf16View(aString).ForEach([&](const base::Utf16View::Character& c) {
    for (int u = 0; u < c.unitCount; ++u) sum += UnitWidth(c.units[u]);
    // Reaching lenth already cuts. With "ab中c" the running widths are 1, 2, 4, 5, so 5 gives
    // "ab中..." and 6 returns the text whole. The dots are not counted in the width.
    if (sum >= lenth) {
      cut = c.byteOffset;
      return false;
    }
    return true;
  });
  if (cut == std::string_view::npos) return std::string(aString);
  return std::string(aString.substr(0, cut)) + "...";
}

int GameUtilsFormat::GetStringLength(std::string_view aString) {
  long long sum = 0;
  base::Utf16View(aString).ForEach([&sum](const base::Utf16View::Character& c) {
    for (int u = 0; u < c.unitCount; ++u) sum += UnitWidth(c.units[u]);
    return true;
  });
  return sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                               : static_cast<int>(sum);
}

// Any byte from 0x80 up counts, so "é" gives true as well. The cast is needed because char may be
// signed.
bool GameUtilsFormat::IsHasChineseWords(std::string_view aString) {
  for (char c : aString) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

std::string GameUtilsFormat::Char2String(const std::optional<std::vector<std::uint16_t>>& chars) {
  if (!chars) {
    LogError("Char2String: the character array is nil");
    return "?";
  }
  // Converts the full array without stopping at a zero unit, unlike CharToString.
  return base::Utf16UnitsToUtf8(*chars, chars->size());
}

int GameUtilsFormat::GetCharEnd(const std::vector<std::uint16_t>& value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == 0) return static_cast<int>(i);
  }
  // Without a terminator the whole buffer counts as text.
  return static_cast<int>(value.size());
}

std::optional<std::string> GameUtilsFormat::CharToString(const std::vector<std::uint16_t>& value) {
  const int end = GetCharEnd(value);
  if (end == 0) return std::nullopt;
  return base::Utf16UnitsToUtf8(value, static_cast<std::size_t>(end));
}

std::string GameUtilsFormat::Format(std::string_view tempStr, std::string_view param) {
  // With exceptions off, a parse failure comes back as a discarded value and is rethrown as
  // invalid_argument. This happens before the template is looked at, so an empty param throws even
  // when there is nothing to fill in.
  nlohmann::json arguments = nlohmann::json::parse(param, nullptr, false);
  if (arguments.is_discarded())
    throw std::invalid_argument("Format: the arguments are not valid JSON");
  return CompositeFormat::Apply(tempStr, arguments);
}

std::uint32_t GameUtilsFormat::IPToUInt32(std::string_view address) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = address.find('.', start);
    // Two dots in a row or a dot at the end give an empty part, which ParseInt64 refuses later.
    parts.push_back(address.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() <= 3) {
    LogInfo("!!!!!!");
    throw std::out_of_range("IPToUInt32: \"" + std::string(address) +
                            "\" has fewer than four parts");
  }
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    // Shifted as 64-bit two's complement, as the address was always combined.
    bits |= static_cast<std::uint64_t>(ParseInt64(parts[static_cast<std::size_t>(i)], "IPToUInt32"))
            << (8 * i);
  }
  // A negative part sets the top bits, and a last part of 256 reaches 256 << 24 = 4294967296; both
  // are refused here.
  const auto combined = static_cast<std::int64_t>(bits);
  if (combined < 0 || combined > 0xFFFFFFFFLL) {
    throw std::overflow_error("IPToUInt32: \"" + std::string(address) +
                              "\" does not fit an unsigned 32-bit integer");
  }
  return static_cast<std::uint32_t>(combined);
}

bool GameUtilsFormat::GetBitValue(std::int32_t from, std::int32_t byteIndex) {
  // The index wraps at 32 instead of throwing as SetBitValue does: 32 reads bit 0 and -1 reads bit
  // 31.
  return (static_cast<std::uint32_t>(from) >> (static_cast<std::uint32_t>(byteIndex) & 31U)) & 1U;
}

std::int32_t GameUtilsFormat::SetBitValue(std::int32_t value, std::uint16_t index, bool bitValue) {
  if (index > 31) {
    throw std::out_of_range("SetBitValue: index must be 0..31 (Parameter 'index')");
  }
  // Unsigned arithmetic keeps bit 31 an ordinary bit.
  const std::uint32_t mask = 1U << index;
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>(bitValue ? bits | mask : bits & ~mask);
}

float GameUtilsFormat::Random(float min, float max) {
  // Both ends are reachable: a draw over [0, 1] closed.
  const double u = static_cast<double>(RandomEngine()()) / static_cast<double>(std::mt19937::max());
  return static_cast<float>(static_cast<double>(min) + (static_cast<double>(max) - min) * u);
}

float GameUtilsFormat::RandomInt(std::int32_t min, std::int32_t max) {
  // Equal bounds must leave early, since the distribution needs a lower bound not above its upper
  // one.
  if (min == max) return static_cast<float>(min);
  if (min < max) {
    // The distribution includes both ends, hence the - 1. Going through 64 bits keeps max - 1 here
    // and max + 1 below from overflowing at the int32 limits. Reversed bounds 5 and 2 draw from 3,
    // 4, 5.
    std::uniform_int_distribution<std::int64_t> draw(min, static_cast<std::int64_t>(max) - 1);
    return static_cast<float>(draw(RandomEngine()));
  }
  // Reversed bounds draw from (max, min], mirroring the forward case.
  std::uniform_int_distribution<std::int64_t> draw(static_cast<std::int64_t>(max) + 1, min);
  return static_cast<float>(draw(RandomEngine()));
}

LocalDateTime GameUtilsFormat::StampToString(std::int64_t timeStamp) {
  // The stamp becomes 100 ns ticks; anything that would not fit them is out of the calendar.
  constexpr std::int64_t kMaxMilliseconds = std::numeric_limits<std::int64_t>::max() / 10000;
  LocalDateTime result;
  if (timeStamp <= kMaxMilliseconds && timeStamp >= -kMaxMilliseconds) {
    std::int64_t seconds = timeStamp / 1000;
    std::int64_t millisecond = timeStamp % 1000;
    // Division truncates towards zero, so stamps before 1970 need a borrow: -1 ms splits into 0 s
    // and -1 ms, and becomes -1 s and 999 ms.
    if (millisecond < 0) millisecond += 1000, --seconds;
    // The zone's offset at the stamp's own instant, so summer times and changed offsets show right.
    if (LocalDateTime::FromUnixSeconds(seconds, static_cast<int>(millisecond), result))
      return result;
  }
  LogError("StampToString: time stamp " + std::to_string(timeStamp) +
           " ms lies outside the calendar (years 1 to 9999)");
  return LocalDateTime::Now();
}

std::string GameUtilsFormat::StampToStrings(std::int64_t timeStamp) {
  // A stamp outside the calendar therefore prints the current time. Milliseconds are dropped, not
  // rounded.
  const LocalDateTime t = StampToString(timeStamp);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d  %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute, t.Second);
  return text;
}

LocalDateTime GameUtilsFormat::StringToDateTime(std::string_view timeStr) {
  LocalDateTime result;
  // The fallback looks like any other result; the log entry is the one sign of a failed parse.
  if (ParseDateTimeText(timeStr, result)) return result;
  LogError("Time Type Error!!");
  return LocalDateTime::Now();
}

}  // namespace quill::util

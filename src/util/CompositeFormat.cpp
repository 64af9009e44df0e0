#include "util/CompositeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/Utf16View.h"

namespace quill::util {
namespace {

// Being [[noreturn]], it lets FormatFloat end its default case with this call and no return value.
[[noreturn]] void Fail(const std::string& why) {
  throw std::invalid_argument("Format: " + why);
}

// A plain range test does not depend on the locale and accepts a negative char, which std::isdigit
// does not.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t Utf16UnitCount(std::string_view text) {
  std::size_t units = 0;
  base::Utf16View(text).ForEach([&units](const base::Utf16View::Character& c) {
    units += static_cast<std::size_t>(c.unitCount);
    return true;
  });
  return units;
}

// Moves pos past blanks and may leave it at text.size(), so callers test the bound again before
// they read text[pos].
void SkipSpaces(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
}

// Reads a non-negative decimal of at most 6 digits.
int ReadSmallNumber(std::string_view text, std::size_t& pos) {
  // At least one digit is required and blanks are not skipped here, so "{}" and "{ 0}" are both
  // rejected.
  if (pos >= text.size() || !IsDigit(text[pos])) Fail("a number is expected in a format item");
  int value = 0;
  int digits = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    // Checked before the digit is added, so value stays at or below 999999 and cannot overflow an
    // int. Leading zeros count towards the six digits.
    if (++digits > 6) Fail("a number in a format item is too large");
    value = value * 10 + (text[pos++] - '0');
  }
  return value;
}

// Inserts "," every three digits of the integer part of a plain decimal text.
std::string GroupThousands(std::string digits) {
  std::size_t start = digits[0] == '-' ? 1 : 0;
  std::size_t end = digits.find('.');
  if (end == std::string::npos) end = digits.size();
  // Works from the right so that an insertion does not shift the places still to come. "1234567.5"
  // has end 7: commas go in at 4 and 1, giving "1,234,567.5". The index is signed because it may
  // drop below zero, and start keeps a comma from following the sign: "-123" stays as it is.
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(end) - 3;
       i > static_cast<std::ptrdiff_t>(start); i -= 3) {
    digits.insert(static_cast<std::size_t>(i), 1, ',');
  }
  return digits;
}

std::string FixedText(double value, int precision) {
  char buffer[400];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  // to_chars reports an error when the digits do not fit the buffer, which a huge value with many
  // decimals can cause.
  if (ec != std::errc()) Fail("number out of range for the format");
  std::string text(buffer, end);
  // With one decimal, -0.04 rounds to "-0.0" and is shown as "0.0", while -0.06 gives "-0.1" and
  // keeps its sign.
  if (text.starts_with("-") && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);  // a rounded negative zero shows without its sign
  }
  return text;
}

std::string ShortestText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) Fail("number out of range for the format");
  return std::string(buffer, end);
}

struct Specifier {
  char kind = 'G';
  int precision = -1;  // -1: none given
};

// Accepts one letter and up to two digits: "D5" and "N" pass, "D123" and "Dx" do not. An empty
// specifier succeeds and leaves the defaults, which select G. On false, out is unchanged, because
// both fields are written after the last check.
bool ParseStandardSpecifier(std::string_view specifier, Specifier& out) {
  if (specifier.empty()) return true;
  const char kind = specifier[0];
  if (std::string_view("DdXxFfNnGg").find(kind) == std::string_view::npos) return false;
  std::size_t pos = 1;
  if (pos < specifier.size()) {
    if (specifier.size() - pos > 2) return false;
    int precision = 0;
    for (; pos < specifier.size(); ++pos) {
      if (!IsDigit(specifier[pos])) return false;
      precision = precision * 10 + (specifier[pos] - '0');
    }
    out.precision = precision;
  }
  out.kind = kind;
  return true;
}

// At least one '0' or '#' is needed, so a bare "," or "." is no pattern. The letters of the
// standard specifiers are outside this set, so a text cannot match both forms.
bool IsDigitPattern(std::string_view specifier) {
  return !specifier.empty() && specifier.find_first_not_of("0#,.") == std::string_view::npos &&
         specifier.find_first_of("0#") != std::string_view::npos;
}

// "0.00", "#,##0", "000": minimum integer digits, decimals and grouping.
std::string ApplyDigitPattern(double value, std::string_view specifier) {
  // Example: 1234.5 with "#,##0.0#" allows two decimals, so FixedText gives "1234.50". The one '#'
  // decimal lets one zero go, leaving "1234.5", and the comma turns it into "1,234.5".
  const std::size_t point = specifier.find('.');
  const std::string_view integerPart = specifier.substr(0, point);
  const std::string_view fractionPart =
      point == std::string_view::npos ? std::string_view() : specifier.substr(point + 1);
  int minimumDigits = 0;
  for (char c : integerPart) minimumDigits += c == '0';
  int decimals = 0;
  for (char c : fractionPart) decimals += c == '0' || c == '#';
  // The position of the comma does not matter: one anywhere before the point turns on grouping by
  // three.
  const bool grouped = integerPart.find(',') != std::string_view::npos;

  std::string text = FixedText(value, decimals);
  // Optional decimals ('#') drop trailing zeros.
  int optional = 0;
  for (char c : fractionPart) optional += c == '#';
  if (optional > 0 && text.find('.') != std::string::npos) {
    // At most as many zeros go as there are '#' decimals, so 2 with "0.0#" becomes "2.0", not "2".
    // If no decimals remain, the point is dropped too.
    int removable = optional;
    while (removable-- > 0 && text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // The sign is set aside so that zeros are padded in behind it: -7 with "000" gives "-007".
  const bool negative = text[0] == '-';
  std::string digits = negative ? text.substr(1) : text;
  std::size_t intEnd = digits.find('.');
  if (intEnd == std::string::npos) intEnd = digits.size();
  // A pattern without a '0' before the point hides a lone zero there: 0.5 with "#.##" gives ".5".
  if (digits.substr(0, intEnd) == "0" && minimumDigits == 0) {
    digits.erase(0, 1);
    intEnd = 0;
  }
  if (static_cast<int>(intEnd) < minimumDigits) {
    digits.insert(0, static_cast<std::size_t>(minimumDigits) - intEnd, '0');
  }
  std::string result = (negative ? "-" : "") + digits;
  return grouped ? GroupThousands(result) : result;
}

std::string FormatInteger(std::int64_t signedValue, bool isUnsigned, std::uint64_t unsignedValue,
                          std::string_view specifier) {
  const double asDouble =
      isUnsigned ? static_cast<double>(unsignedValue) : static_cast<double>(signedValue);
  const std::string decimal =
      isUnsigned ? std::to_string(unsignedValue) : std::to_string(signedValue);
  if (IsDigitPattern(specifier)) {
    return ApplyDigitPattern(asDouble, specifier);
  }
  Specifier s;
  if (!ParseStandardSpecifier(specifier, s))
    Fail("unknown format specifier \"" + std::string(specifier) + "\"");
  switch (s.kind) {
    case 'D':
    case 'd': {
      const bool negative = decimal[0] == '-';
      // The precision counts digits without the sign, so -42 with "D5" gives "-00042".
      std::string digits = negative ? decimal.substr(1) : decimal;
      if (s.precision > static_cast<int>(digits.size())) {
        digits.insert(0, static_cast<std::size_t>(s.precision) - digits.size(), '0');
      }
      return (negative ? "-" : "") + digits;
    }
    case 'X':
    case 'x': {
      // A negative value is shown as its 64-bit two's complement, so -1 with "X" gives sixteen F
      // digits.
      const std::uint64_t bits =
          isUnsigned ? unsignedValue : static_cast<std::uint64_t>(signedValue);
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, s.kind == 'X' ? "%llX" : "%llx",
                    static_cast<unsigned long long>(bits));
      std::string hex = buffer;
      if (s.precision > static_cast<int>(hex.size())) {
        hex.insert(0, static_cast<std::size_t>(s.precision) - hex.size(), '0');
      }
      return hex;
    }
    case 'F':
    case 'f':
      return s.precision <= 0 ? decimal : decimal + "." + std::string(s.precision, '0');
    case 'N':
    case 'n': {
      // N falls back to two decimals, so 1234 gives "1,234.00". The zeros are appended as text,
      // which keeps all digits of a large integer.
      const int decimals = s.precision < 0 ? 2 : s.precision;
      return GroupThousands(decimals == 0 ? decimal : decimal + "." + std::string(decimals, '0'));
    }
    default:
      return decimal;
  }
}

std::string FormatFloat(double value, std::string_view specifier) {
  // Infinity and NaN are refused first, since neither the patterns nor the specifiers have a form
  // for them.
  if (!std::isfinite(value)) Fail("number out of range for the format");
  if (IsDigitPattern(specifier)) return ApplyDigitPattern(value, specifier);
  Specifier s;
  if (!ParseStandardSpecifier(specifier, s))
    Fail("unknown format specifier \"" + std::string(specifier) + "\"");
  switch (s.kind) {
    case 'F':
    case 'f':
      return FixedText(value, s.precision < 0 ? 2 : s.precision);
    case 'N':
    case 'n':
      return GroupThousands(FixedText(value, s.precision < 0 ? 2 : s.precision));
    case 'G':
    case 'g':
      return ShortestText(value);
    default:
      // D and X end up here, because a float has no integer digits or bits to show for them.
      Fail("format specifier \"" + std::string(specifier) + "\" needs an integer");
  }
}

}  // namespace

std::string CompositeFormat::FormatArgument(const nlohmann::json& value,
                                            std::string_view specifier) {
  // Signed and unsigned integers take separate cases so that each keeps its full 64-bit range.
  // Only the number cases look at the specifier, so an unknown one beside a string, boolean, null,
  // array or object raises nothing.
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::number_integer:
      return FormatInteger(value.get<std::int64_t>(), false, 0, specifier);
    case nlohmann::json::value_t::number_unsigned:
      return FormatInteger(0, true, value.get<std::uint64_t>(), specifier);
    case nlohmann::json::value_t::number_float:
      return FormatFloat(value.get<double>(), specifier);
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "True" : "False";
    case nlohmann::json::value_t::null:
      return "";
    default:
      return value.dump();
  }
}

std::string CompositeFormat::Apply(std::string_view format, const nlohmann::json& arguments) {
  if (!arguments.is_array()) Fail("the arguments are not a JSON array");
  std::string out;
  auto append = [&out](std::string_view piece) {
    // Tested before the copy, so out itself never grows past the limit.
    if (out.size() + piece.size() > kMaxResultBytes) Fail("the formatted text is too long");
    out.append(piece);
  };

  std::size_t pos = 0;
  while (pos < format.size()) {
    const char c = format[pos];
    // Doubled braces are folded here and at '{' below: "{{0}}" yields the text "{0}", while
    // "{{{0}}}" yields the argument between literal braces.
    if (c == '}') {
      if (pos + 1 < format.size() && format[pos + 1] == '}') {
        append("}");
        pos += 2;
        continue;
      }
      Fail("a lone '}' in the format text");
    }
    if (c != '{') {
      // Copies the whole run up to the next brace of either kind in one piece; c is no brace, so
      // pos moves forward on every pass.
      const std::size_t next = format.find_first_of("{}", pos);
      const std::size_t end = next == std::string_view::npos ? format.size() : next;
      append(format.substr(pos, end - pos));
      pos = end;
      continue;
    }
    if (pos + 1 < format.size() && format[pos + 1] == '{') {
      append("{");
      pos += 2;
      continue;
    }

    ++pos;  // past '{'
    const int index = ReadSmallNumber(format, pos);
    SkipSpaces(format, pos);
    int alignment = 0;
    if (pos < format.size() && format[pos] == ',') {
      ++pos;
      SkipSpaces(format, pos);
      bool left = false;
      if (pos < format.size() && format[pos] == '-') {
        left = true;
        ++pos;
      }
      alignment = ReadSmallNumber(format, pos);
      if (alignment > kMaxAlignment) Fail("alignment too large");
      if (left) alignment = -alignment;
      SkipSpaces(format, pos);
    }
    std::string_view specifier;
    if (pos < format.size() && format[pos] == ':') {
      // The specifier ends at the first '}', so "}}" is no escape inside it: in "{0:D3}}}" the
      // first brace closes the item and the other two give a literal "}". Blanks after the colon
      // belong to the specifier.
      const std::size_t close = format.find('}', pos);
      if (close == std::string_view::npos) Fail("a format item is not closed");
      specifier = format.substr(pos + 1, close - pos - 1);
      if (specifier.find('{') != std::string_view::npos) Fail("a '{' inside a format specifier");
      pos = close;
    }
    if (pos >= format.size() || format[pos] != '}') Fail("a format item is not closed");
    ++pos;

    if (static_cast<std::size_t>(index) >= arguments.size()) {
      Fail("placeholder {" + std::to_string(index) + "} has no argument (" +
           std::to_string(arguments.size()) + " given)");
    }
    const std::string text = FormatArgument(arguments[static_cast<std::size_t>(index)], specifier);
    // The alignment is a minimum width, and its sign chooses the side. "abc" with 6 gets three
    // spaces in front, with -6 three behind, and with 2 it is left whole.
    const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
    const std::size_t units =
        Utf16UnitCount(text);  // columns are counted as the screens count them
    const std::size_t padding = width > units ? width - units : 0;
    if (padding > kMaxResultBytes) Fail("the formatted text is too long");
    if (alignment > 0) append(std::string(padding, ' '));
    append(text);
    if (alignment < 0) append(std::string(padding, ' '));
  }
  return out;
}

}  // namespace quill::util

/*
 * Turns the default text of a field into a typed value: the field's kind picks an integer, real,
 * bool or text parser, and the result lands in the matching member of the output. Numbers must use
 * up the whole text, so "12x" fails instead of giving 12. Escapes are undone for bytes only;
 * string and enum text is copied as it stands. A false return can leave the output partly written,
 * so callers must go by the result alone.
 */
#include "lua/pb/DefaultValueText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/HexText.h"

namespace quill::lua::pb {

namespace {

template <class T>
bool ParseInteger(std::string_view text, T& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  int base = 10;
  bool negative = false;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  // A bare "0x" stays in base 10, where parsing stops at the x and the whole-text check rejects
  // it. A leading zero does not mean octal: "010" is ten.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  if (base == 10) {
    auto [ptr, ec] = std::from_chars(begin, end, out, 10);
    return ec == std::errc() && ptr == end;
  }
  // from_chars takes no "0x" prefix, so sign and digits are handled apart, and the range check for
  // T has to be done by hand.
  uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 16);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return false;
  if constexpr (std::is_signed_v<T>) {
    // The negative side reaches one further: for int32_t, "-0x80000000" has magnitude 2147483648,
    // which equals the limit, and negating it in unsigned arithmetic avoids signed overflow.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<T>::max()) + 1
                                    : uint64_t(std::numeric_limits<T>::max());
    if (magnitude > limit) return false;
    out = negative ? static_cast<T>(0 - magnitude) : static_cast<T>(magnitude);
  } else {
    if (negative || magnitude > std::numeric_limits<T>::max()) return false;
    out = static_cast<T>(magnitude);
  }
  return true;
}

bool ParseReal(std::string_view text, double& out) {
  if (text == "inf") return out = std::numeric_limits<double>::infinity(), true;
  if (text == "-inf") return out = -std::numeric_limits<double>::infinity(), true;
  if (text == "nan") return out = std::numeric_limits<double>::quiet_NaN(), true;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

bool UnescapeBytes(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A lone backslash at the end of the text is an error.
    if (++i >= text.size()) return false;
    c = text[i];
    switch (c) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'v':
        out += '\v';
        break;
      case '\\':
      case '\'':
      case '"':
      case '?':
        out += c;
        break;
      case 'x': {
        int value = 0;
        int count = 0;
        // Takes two digits at most, so "\x414" gives the byte 0x41 followed by the character '4'.
        while (count < 2 && i + 1 < text.size() && base::HexDigitValue(text[i + 1]) >= 0) {
          value = value * 16 + base::HexDigitValue(text[++i]);
          ++count;
        }
        if (count == 0) return false;
        out += static_cast<char>(value);
        break;
      }
      default: {
        if (c < '0' || c > '7') return false;
        int value = c - '0';
        // Counting starts at 1 because c is already the first digit. "\101" gives 65, while "\400"
        // gives 256, which fits no byte and is refused below.
        for (int count = 1;
             count < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++count)
          value = value * 8 + (text[++i] - '0');
        if (value > 0xff) return false;
        out += static_cast<char>(value);
      }
    }
  }
  return true;
}

bool ParseDefaultValue(FieldType type, std::string_view text, DefaultValue& out) {
  // Set before parsing, so it is true even when the parse fails.
  out.declared = true;
  switch (type) {
    case FieldType::Int32:
    case FieldType::Sint32:
    case FieldType::Sfixed32: {
      int32_t v = 0;
      if (!ParseInteger(text, v)) return false;
      out.integer = v;
      return true;
    }
    case FieldType::Uint32:
    case FieldType::Fixed32: {
      uint32_t v = 0;
      if (!ParseInteger(text, v)) return false;
      // Widened from unsigned, so 4294967295 stays positive in the 64-bit member.
      out.integer = v;
      return true;
    }
    case FieldType::Int64:
    case FieldType::Sint64:
    case FieldType::Sfixed64:
      return ParseInteger(text, out.integer);
    case FieldType::Uint64:
    case FieldType::Fixed64: {
      uint64_t v = 0;
      if (!ParseInteger(text, v)) return false;
      // Keeps the bits: 18446744073709551615 is stored as -1, and readers must cast back to
      // uint64_t.
      out.integer = static_cast<int64_t>(v);
      return true;
    }
    case FieldType::Float:
    case FieldType::Double:
      return ParseReal(text, out.real);
    case FieldType::Bool:
      if (text == "true") return out.boolean = true, true;
      if (text == "false") return out.boolean = false, true;
      return false;
    case FieldType::String:
    case FieldType::Enum:
      // An enum name is not checked against the enum's values here.
      out.text.assign(text);
      return true;
    case FieldType::Bytes:
      return UnescapeBytes(text, out.text);
    case FieldType::Message:
    case FieldType::Group:
      return false;
  }
  // Reached only by a type value outside the enumerators, since each of them returns above.
  return false;
}

}  // namespace quill::lua::pb

/*
 * Converts between text and a sign plus a 64-bit magnitude, so the whole unsigned range and
 * negative values share one form. Parsing strips the marker, suffix, sign and base prefix in that
 * order and leaves the rest to from_chars.
 */
#include "lua/pb/IntegerText.h"

#include <charconv>

namespace quill::lua::pb {

namespace {
bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
}  // namespace

bool ParseIntegerText(std::string_view text, IntegerValue& out) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // The longer suffixes come first: "12ULL" also ends in "LL", and cutting only that would leave
  // "12U", which fails below.
  for (std::string_view suffix : {"ULL", "ull", "LL", "ll"}) {
    if (EndsWith(text, suffix)) {
      text.remove_suffix(suffix.size());
      break;
    }
  }
  IntegerValue value;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    value.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value.magnitude, base);
  if (ec != std::errc() || ptr != end) return false;
  if (value.magnitude == 0) value.negative = false;
  // Written only on success, so a failed parse leaves the caller's value as it was.
  out = value;
  return true;
}

std::string FormatIntegerText(IntegerValue value, bool hex) {
  char digits[24];
  auto [ptr, ec] = std::to_chars(digits, digits + sizeof digits, value.magnitude, hex ? 16 : 10);
  (void)ec;
  std::string text = value.negative ? "#-" : "#";
  if (hex) {
    text += "0x";
    for (char* p = digits; p != ptr; ++p) *p = static_cast<char>(*p >= 'a' ? *p - 'a' + 'A' : *p);
  }
  text.append(digits, ptr);
  return text;
}

}  // namespace quill::lua::pb

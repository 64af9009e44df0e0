#include "base/Utf16View.h"

#include <algorithm>

#include "base/TextEncoding.h"

namespace quill::base {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

Utf16View::Character Utf16View::At(std::size_t byteOffset) const {
  Character c;
  c.byteOffset = byteOffset;
  c.byteLength = 1;
  c.unitCount = 1;
  c.units[0] = kReplacement;

  // Overlong forms, encoded surrogates and values past U+10FFFF are not characters.
  char32_t cp = 0;
  const std::size_t length = ValidSequenceLength(text_.substr(byteOffset), cp);
  if (length == 0) return c;

  c.byteLength = length;
  if (cp < 0x10000) {
    c.units[0] = static_cast<char16_t>(cp);
  } else {
    const char32_t v = cp - 0x10000;
    c.units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
    c.units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    c.unitCount = 2;
  }
  return c;
}

std::string Utf16UnitsToUtf8(const std::vector<std::uint16_t>& units, std::size_t count) {
  const std::u16string text(units.begin(), units.begin() + std::min(count, units.size()));
  return Utf16ToUtf8(text);
}

}  // namespace quill::base

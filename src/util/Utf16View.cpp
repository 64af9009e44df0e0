/*
 * Converts between UTF-8 bytes and UTF-16 code units. At decodes the character at one byte offset
 * into one or two units, and Utf16UnitsToUtf8 goes the other way through AppendUtf8. Malformed
 * input is no error in either direction: a bad byte or a lone surrogate becomes U+FFFD.
 */
#include "util/Utf16View.h"

namespace quill {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC comes here: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give the bytes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

Utf16View::Character Utf16View::At(std::size_t byteOffset) const {
  Character c;
  c.byteOffset = byteOffset;
  // Prepared as one replacement unit for one byte, so each early return for bad input uses up a
  // single byte and decoding can resume at the next.
  c.byteLength = 1;
  c.unitCount = 1;
  c.units[0] = kReplacement;

  const auto lead = static_cast<unsigned char>(text_[byteOffset]);
  std::size_t length = 0;
  char32_t cp = 0;
  // The smallest value that needs this many bytes. C0 80 decodes to 0, which is below 0x80, and is
  // refused.
  char32_t minimum = 0;
  if (lead < 0x80) {
    c.units[0] = lead;
    return c;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    return c;
  }
  if (byteOffset + length > text_.size()) return c;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text_[byteOffset + i]);
    if (!IsContinuation(byte)) return c;
    cp = (cp << 6) | (byte & 0x3F);
  }
  // Overlong forms, encoded surrogates and values past U+10FFFF are not characters.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return c;

  c.byteLength = length;
  if (cp < 0x10000) {
    c.units[0] = static_cast<char16_t>(cp);
  } else {
    // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
    // DE00.
    const char32_t v = cp - 0x10000;
    c.units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
    c.units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    c.unitCount = 2;
  }
  return c;
}

std::string Utf16UnitsToUtf8(const std::vector<std::uint16_t>& units, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count && i < units.size(); ++i) {
    const char32_t unit = units[i];
    // Both limits are tested before the next unit is read, so a high surrogate at the end counts
    // as lone.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace quill

/*
 * Converts between UTF-8, UTF-16 and UTF-32 by way of single code points. ValidSequenceLength is
 * the strict UTF-8 decoder, which ForEachCodePoint steps through a text with, and AppendUtf8 is
 * the matching encoder, where unencodable values are replaced. DecodeTextWithBom looks at the
 * leading bytes and hands the rest to the UTF-16 or UTF-32 decoder or to SanitizeUtf8, so its
 * result is valid UTF-8 whichever way it goes.
 */
#include "base/TextEncoding.h"

namespace quill::base {

std::size_t ValidSequenceLength(std::string_view text, char32_t& codePoint) {
  if (text.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) {
    codePoint = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  // C0 and C1 could only start overlong forms, and F5 and above would pass U+10FFFF, so they are
  // no lead bytes here.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Lead and continuation bytes can look right and still encode a forbidden value: E0 80 80 gives
  // 0, below the minimum 0x800, and ED A0 80 gives the surrogate 0xD800. On failure codePoint
  // keeps its old value.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  codePoint = cp;
  return length;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // DecodeUtf32 and Utf16ToUtf8 pass values on unchecked and rely on this replacement.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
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

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result: a sequence never yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  ForEachCodePoint(text, [&](char32_t cp) {
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600; its upper bits 0x3D and lower ten bits 0x200 give the pair D83D
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // a lone surrogate half turns into U+FFFD there
    }
  }
  return out;
}

std::string SanitizeUtf8(std::string_view text) {
  // Texts are nearly always valid: find the first bad byte before building anything.
  std::size_t valid = 0;
  while (valid < text.size()) {
    if (static_cast<unsigned char>(text[valid]) < 0x80) {
      ++valid;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = ValidSequenceLength(text.substr(valid), cp);
    if (n == 0) break;
    valid += n;
  }
  // The valid prefix is copied unchanged; only the part from the first bad byte on is decoded and
  // encoded again.
  std::string out(text.substr(0, valid));
  if (valid == text.size()) return out;
  ForEachCodePoint(text.substr(valid), [&](char32_t cp) { AppendUtf8(out, cp); });
  return out;
}

namespace {

std::string DecodeUtf16(std::span<const std::uint8_t> bytes, bool bigEndian) {
  // The division drops an odd last byte, which keeps the loop within the span; that byte becomes
  // one U+FFFD at the end.
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const unsigned lo = bytes[2 * i + (bigEndian ? 1 : 0)];
    const unsigned hi = bytes[2 * i + (bigEndian ? 0 : 1)];
    units[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  std::string out = Utf16ToUtf8(units);
  if (bytes.size() % 2 != 0) AppendUtf8(out, 0xFFFD);
  return out;
}

std::string DecodeUtf32(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::string out;
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    char32_t cp = 0;
    for (int k = 0; k < 4; ++k) {
      // The most significant byte is taken first in either order: little-endian 41 00 00 00 is
      // read from index 3 down to 0 and gives 0x41.
      const char32_t b = bytes[i + (bigEndian ? k : 3 - k)];
      cp = (cp << 8) | b;
    }
    AppendUtf8(out, cp);
  }
  // One to three leftover bytes together give a single U+FFFD.
  if (bytes.size() % 4 != 0) AppendUtf8(out, 0xFFFD);
  return out;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  if (bytes.size() < prefix.size()) return false;
  std::size_t i = 0;
  for (auto b : prefix)
    if (bytes[i++] != b) return false;
  return true;
}

}  // namespace

std::string DecodeTextWithBom(std::span<const std::uint8_t> bytes) {
  // UTF-32 LE must be tested before UTF-16 LE: its mark begins with the same two bytes.
  if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) return DecodeUtf32(bytes.subspan(4), false);
  if (StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) return DecodeUtf32(bytes.subspan(4), true);
  if (StartsWith(bytes, {0xEF, 0xBB, 0xBF}))
    bytes = bytes.subspan(3);
  else if (StartsWith(bytes, {0xFF, 0xFE}))
    return DecodeUtf16(bytes.subspan(2), false);
  else if (StartsWith(bytes, {0xFE, 0xFF}))
    return DecodeUtf16(bytes.subspan(2), true);
  // Reached both without a mark and after a UTF-8 mark has been cut off.
  return SanitizeUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quill::base

#pragma once
// Conversions between the host's UTF-8 texts and the UTF-16 / UTF-32 forms that stored
// data and peers use. Broken input never throws: each malformed sequence or unpaired
// surrogate half becomes U+FFFD, so a damaged text is shown rather than lost.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quill::base {

// Calls visit(codePoint) for every character of `text`; malformed bytes give U+FFFD, one
// per byte that cannot start or continue a valid sequence.
template <class Visit>
void ForEachCodePoint(std::string_view text, Visit&& visit);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view units);
// `text` with every malformed sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);

// Text of a whole file or stream: a leading byte-order mark selects UTF-8, UTF-16 LE/BE
// or UTF-32 LE/BE and is dropped; without one the bytes are UTF-8.
std::string DecodeTextWithBom(std::span<const std::uint8_t> bytes);

// Length in bytes of the valid UTF-8 sequence at the start of `text`, or 0 when it is not one.
std::size_t ValidSequenceLength(std::string_view text, char32_t& codePoint);

template <class Visit>
void ForEachCodePoint(std::string_view text, Visit&& visit) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t n = ValidSequenceLength(text.substr(i), cp);
    if (n == 0) {
      visit(U'\uFFFD');
      ++i;
    } else {
      visit(cp);
      i += n;
    }
  }
}

}  // namespace quill::base

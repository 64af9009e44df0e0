#pragma once
// Scripts hand the host UTF-8 texts, but the game's screens measure and cut texts by
// UTF-16 code units (a character outside the Basic Multilingual Plane counts as two
// units). Utf16View walks a UTF-8 text as those units without converting it, so a cut
// can be made at a byte offset of the original text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quill::base {

class Utf16View {
 public:
  // One character of the text: its UTF-16 code units (one or two) and where its UTF-8
  // bytes lie. A byte that does not start a valid UTF-8 sequence is one character of
  // its own whose single unit is U+FFFD, so broken input is measured, never dropped.
  struct Character {
    std::size_t byteOffset = 0;
    std::size_t byteLength = 0;
    char16_t units[2] = {0, 0};
    int unitCount = 0;
  };

  explicit Utf16View(std::string_view text) : text_(text) {}

  // Decodes the character at `byteOffset`; `byteOffset` must be below the text's size.
  Character At(std::size_t byteOffset) const;

  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (std::size_t offset = 0; offset < text_.size();) {
      const Character c = At(offset);
      if (!visit(c)) return;
      offset += c.byteLength;
    }
  }

 private:
  std::string_view text_;
};

// UTF-16 code units to UTF-8; an unpaired surrogate half becomes U+FFFD.
std::string Utf16UnitsToUtf8(const std::vector<std::uint16_t>& units, std::size_t count);

}  // namespace quill::base

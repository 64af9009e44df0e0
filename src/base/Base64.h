#pragma once
// Standard Base64 (RFC 4648 alphabet, with padding, no line breaks), as the operator's
// service writes and reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::base {

std::string Base64Encode(const std::uint8_t* data, std::size_t size);
inline std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
  return Base64Encode(bytes.data(), bytes.size());
}
// Strict: whitespace is skipped, but any other character outside the alphabet, a length
// that is not a multiple of four, or padding anywhere but at the end is refused.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace quill::base

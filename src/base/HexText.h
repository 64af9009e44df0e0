#pragma once
// Bytes as hexadecimal text and back, shared by digests, keys in settings and scripts'
// hex helpers.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quill::base {

enum class HexCase { Lower, Upper };

// Two digits per byte, high nibble first.
std::string ToHex(std::span<const std::uint8_t> bytes, HexCase letters = HexCase::Lower);

// The value of one hex digit (either case), or -1 for any other character.
int HexDigitValue(char c);

// Exactly 2 * out.size() digits into out; false (out untouched) for another length or
// a character that is no hex digit.
bool ParseHex(std::string_view text, std::span<std::uint8_t> out);

}  // namespace quill::base

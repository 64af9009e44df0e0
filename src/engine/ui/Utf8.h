#pragma once
// UTF-8 to code points for text layout: a malformed byte becomes U+FFFD and counts as
// one character, so a bad string still lays out one quad per byte it could not read.

#include <string>
#include <string_view>

namespace quill::engine::ui {

std::u32string DecodeUtf8(std::string_view text, std::size_t maxCharacters);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace quill::engine::ui

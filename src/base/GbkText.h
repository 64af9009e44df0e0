#pragma once
// GBK (code page 936), the code page of zip entry names written by Chinese-language tools
// that do not flag their names as UTF-8.

#include <string>
#include <string_view>

namespace quill::base {

// GBK bytes to UTF-8; a byte sequence that is not GBK becomes U+FFFD and decoding goes on.
std::string GbkToUtf8(std::string_view gbkBytes);
// UTF-8 to GBK; a character GBK cannot hold becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace quill::base

#pragma once
// One narrow door from the binary-format and file code to the engine's log, so that the
// destination can change in one place.

#include <string_view>

namespace quill::fileslog {

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);

}  // namespace quill::fileslog

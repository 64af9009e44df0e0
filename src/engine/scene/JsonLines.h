#pragma once
// Where a name stands in a JSON text, for messages that point a game team at the line of
// a template or settings file (the JSON reader keeps no positions of what it read).

#include <cstddef>
#include <string_view>

namespace quill::engine {

struct TextPosition {
  int line = 0;  // 1-based; 0: not found
  int column = 0;
};

// The line of the first string token `"token"` (compared as written, escapes and all) at
// or after line `fromLine`; 0 when there is none.
int LineOfJsonString(std::string_view text, std::string_view token, int fromLine = 1);
// Line and column (1-based, in bytes) of a byte offset into `text`.
TextPosition PositionOfOffset(std::string_view text, std::size_t offset);

}  // namespace quill::engine

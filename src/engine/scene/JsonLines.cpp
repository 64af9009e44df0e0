/*
 * Both functions scan the text from its start, counting newlines, to turn a string token or a byte
 * offset into a position.
 */
#include "engine/scene/JsonLines.h"

namespace quill::engine {

int LineOfJsonString(std::string_view text, std::string_view token, int fromLine) {
  int line = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      continue;
    }
    if (c != '"') continue;
    const std::size_t start = i + 1;
    std::size_t end = start;
    while (end < text.size() && text[end] != '"') {
      // Steps over the escaped character, so \" does not end the token.
      if (text[end] == '\\') ++end;
      if (end < text.size() && text[end] == '\n') ++line;
      ++end;
    }
    if (line >= fromLine && text.substr(start, end - start) == token) return line;
    // Leaves i on the closing quote, which the loop then passes instead of taking it for an
    // opening one.
    i = end;
  }
  return 0;
}

TextPosition PositionOfOffset(std::string_view text, std::size_t offset) {
  TextPosition position{1, 1};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else {
      ++position.column;
    }
  }
  return position;
}

}  // namespace quill::engine

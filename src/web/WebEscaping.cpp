/*
 * Walks the input byte by byte into a new string; the three functions differ in which bytes they
 * keep, and share AppendPercent for the ones they encode.
 */
#include "web/WebEscaping.h"

#include <cstring>

namespace quill::web {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendPercent(std::string& out, unsigned char byte) {
  out += '%';
  // For 0x2B the indexes are 2 and then 11, so "+" becomes %2B.
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string CompatibleEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char ch : text) {
    // Where plain char is signed, a byte such as 0xC3 would be negative and miss the test against
    // 0x80.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      out += '?';
    } else if (std::strchr("!*()+-._\\", c) != nullptr && c != 0) {
      AppendPercent(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string FormEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // strchr also finds the closing zero of its list, so a zero byte is ruled out first and ends
    // up as %00.
    if (IsAsciiAlnum(c) || (c != 0 && std::strchr("-_.!*()", c) != nullptr)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      AppendPercent(out, c);
    }
  }
  return out;
}

std::string EscapeForUrl(std::string_view url) {
  std::string out;
  out.reserve(url.size() + url.size() / 2);
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || (c != 0 && std::strchr("\"<>\\^`{|}", c) != nullptr)) {
      AppendPercent(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace quill::web

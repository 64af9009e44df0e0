/*
 * Encodes bytes through OpenSSL and decodes with a strict reader of its own. Decoding drops
 * whitespace, counts the closing '=' signs, then turns each four characters into up to three
 * bytes. Malformed text gives nullopt, empty text an empty vector.
 */
#include "base/Base64.h"

#include <openssl/evp.h>

namespace quill::base {

std::string Base64Encode(const std::uint8_t* data, std::size_t size) {
  // Four characters for each started group of three bytes: size 4 gives 4 * (6 / 3) = 8. The NUL
  // that EVP_EncodeBlock appends falls on the string's own terminator.
  std::string out(4 * ((size + 2) / 3), '\0');
  if (size == 0) return out;
  const int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

namespace {
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text)
    if (!IsSpace(c)) compact += c;
  if (compact.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!compact.empty() && compact.back() == '=') ++padding;
  if (compact.size() > 1 && compact[compact.size() - 2] == '=') ++padding;
  std::vector<std::uint8_t> out;
  out.reserve(compact.size() / 4 * 3);
  for (std::size_t i = 0; i < compact.size(); i += 4) {
    const bool last = i + 4 == compact.size();
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = compact[i + k];
      int sextet = 0;
      if (c == '=') {
        // An '=' may stand only in the counted tail of the last group: "QQ=Q" counts one, so its
        // '=' at k = 2 is below 3 and refused.
        if (!last || k < 4 - padding) return std::nullopt;
      } else if ((sextet = SextetOf(c)) < 0) {
        return std::nullopt;
      }
      group = (group << 6) | static_cast<std::uint32_t>(sextet);
    }
    // "TQ==" has padding 2, so only the top byte of group 0x4D0000 is kept: 'M'.
    const std::size_t bytes = last ? 3 - padding : 3;
    for (std::size_t k = 0; k < bytes; ++k)
      out.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * k)));
  }
  return out;
}

}  // namespace quill::base

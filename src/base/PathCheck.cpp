/*
 * Stops a path with an embedded NUL by throwing an error that tells where the byte is.
 */
#include "base/PathCheck.h"

#include <stdexcept>
#include <string>

namespace quill::base {

void RequireNulFreePath(std::string_view path, std::string_view operation) {
  const std::size_t at = path.find('\0');
  if (at == std::string_view::npos) return;
  // For the bytes a, b, NUL, c the message gives offset 2 and quotes "ab".
  throw std::invalid_argument(std::string(operation) + ": the path holds a NUL byte at offset " +
                              std::to_string(at) + " (after \"" + std::string(path.substr(0, at)) +
                              "\"); only paths without NUL bytes are accepted");
}

}  // namespace quill::base

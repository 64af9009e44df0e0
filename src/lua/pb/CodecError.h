#pragma once
// The fault found while encoding or decoding. It is caught at the Lua entry point, which
// raises it as a Lua error once no C++ handler is active any more.
#include <stdexcept>
#include <string>

namespace quill::lua::pb {

class CodecError : public std::runtime_error {
 public:
  explicit CodecError(const std::string& message) : std::runtime_error(message) {}
  CodecError(const std::string& message, std::string path)
      : std::runtime_error(message), path_(std::move(path)) {}

  // Where in the message the fault lies, as a script would index it ("players[3].name").
  const std::string& Path() const { return path_; }

  // Re-throws with the enclosing field or element prefixed to the path.
  [[noreturn]] void RethrowWithin(const std::string& outer) const {
    std::string path = outer;
    if (!path_.empty()) {
      if (path_.front() != '[') path += '.';
      path += path_;
    }
    throw CodecError(what(), std::move(path));
  }

 private:
  std::string path_;
};

}  // namespace quill::lua::pb

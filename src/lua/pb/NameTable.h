#pragma once
// The field and enum value names that the codec pushes into Lua. Each distinct name gets one
// slot; the Lua side keeps the interned strings in an array at the same slots, so pushing a
// name while decoding is an array read rather than a string hash and intern.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quill::lua::pb {

class NameTable {
 public:
  // The slot of the name, adding it when new. Slots start at 1, as Lua arrays do.
  int Intern(std::string_view name);
  int Size() const { return static_cast<int>(names_.size()); }
  const std::string& Name(int slot) const { return names_[static_cast<size_t>(slot - 1)]; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, int, Hash, std::equal_to<>> slots_;
  std::vector<std::string> names_;
};

}  // namespace quill::lua::pb

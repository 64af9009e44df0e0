#pragma once
// A loaded enum: its values in declaration order, found by name or by number.
#include "lua/pb/NameKeyIndex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quill::lua::pb {

struct EnumValue {
  std::string name;
  int nameSlot = 0;
  int32_t number = 0;
};

class EnumType {
 public:
  explicit EnumType(std::string fullName) : fullName_(std::move(fullName)) {}

  const std::string& FullName() const { return fullName_; }
  std::string_view BaseName() const;
  bool IsDefined() const { return defined_; }
  const std::vector<EnumValue>& Values() const { return values_; }

  // The first value declared with the number (aliases share numbers), or null.
  const EnumValue* FindByNumber(int32_t number) const;
  const EnumValue* FindByName(std::string_view name) const;

  // The encoder's index from interned value names to positions in Values(), as for fields.
  NameKeyIndex& NameKeys() const { return nameKeys_; }

  void Define(std::vector<EnumValue> values);
  void Reset();

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::string fullName_;
  bool defined_ = false;
  std::vector<EnumValue> values_;
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> byName_;
  std::unordered_map<int32_t, size_t> byNumber_;
  mutable NameKeyIndex nameKeys_;
};

}  // namespace quill::lua::pb

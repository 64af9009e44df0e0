#pragma once
// Every message and enum type loaded into one Lua state, by fully qualified name (with the
// leading "."). Lookups accept names with or without the leading dot.
#include "lua/pb/EnumType.h"
#include "lua/pb/MessageType.h"
#include "lua/pb/NameTable.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quill::lua::pb {

enum class TypeKind { Message, Enum, Map };

struct TypeSummary {
  std::string fullName;
  std::string baseName;
  TypeKind kind;
};

class TypeRegistry {
 public:
  // Null when the name is unknown or only referenced so far.
  MessageType* FindMessage(std::string_view name) const;
  EnumType* FindEnum(std::string_view name) const;
  // Also returns placeholders of types referenced but not loaded yet.
  MessageType* MessageEntry(std::string_view fullName) const;
  EnumType* EnumEntry(std::string_view fullName) const;

  // The entry for a fully qualified name, created undefined when missing.
  MessageType& MessageSlot(std::string_view fullName);
  EnumType& EnumSlot(std::string_view fullName);

  // Forgets every type. Field names stay interned, so the Lua name table stays valid.
  void Clear();
  // Forgets one type; fields elsewhere that refer to it see it as not loaded. False if unknown.
  bool ClearType(std::string_view name);

  // Defined types, sorted by name.
  std::vector<TypeSummary> Summaries() const;

  NameTable& Names() { return names_; }
  const NameTable& Names() const { return names_; }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class T>
  using Map = std::unordered_map<std::string, std::unique_ptr<T>, Hash, std::equal_to<>>;

  Map<MessageType> messages_;
  Map<EnumType> enums_;
  NameTable names_;
};

// "pkg.Name" and ".pkg.Name" alike become ".pkg.Name".
std::string QualifiedName(std::string_view name);

}  // namespace quill::lua::pb

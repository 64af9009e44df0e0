#pragma once
// A loaded message type. Types referenced before they are loaded exist as undefined
// placeholders, so that fields can point at them and later loads fill them in place.
#include "lua/pb/Field.h"
#include "lua/pb/NameKeyIndex.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quill::lua::pb {

class MessageType {
 public:
  explicit MessageType(std::string fullName) : fullName_(std::move(fullName)) {}

  const std::string& FullName() const { return fullName_; }
  std::string_view BaseName() const;
  bool IsDefined() const { return defined_; }
  bool IsProto3() const { return proto3_; }
  bool IsMapEntry() const { return mapEntry_; }

  // Fields in declaration order, and their indices in field-number order (the order the
  // encoder writes them in, as other protocol-buffer implementations do).
  const std::vector<Field>& Fields() const { return fields_; }
  const std::vector<uint32_t>& NumberOrder() const { return numberOrder_; }
  const std::vector<std::string>& Oneofs() const { return oneofs_; }

  const Field* FindByNumber(uint32_t number) const {
    if (number < dense_.size()) {
      const int32_t index = dense_[number];
      return index < 0 ? nullptr : &fields_[static_cast<size_t>(index)];
    }
    return FindSparse(number);
  }
  const Field* FindByName(std::string_view name) const;
  static int IndexOf(const Field* field) { return field->index; }

  struct Definition {
    std::vector<Field> fields;
    std::vector<std::string> oneofs;
    bool proto3 = false;
    bool mapEntry = false;
  };
  // Fails (returning a message) on duplicate field numbers or names; the type is unchanged then.
  std::string Define(Definition definition);
  void Reset();

  // Fields of the type that the map entry key and value are stored in.
  const Field* MapKey() const { return FindByNumber(1); }
  const Field* MapValue() const { return FindByNumber(2); }

  // The encoder's index from interned name strings to field indices, filled on first use
  // (it needs the Lua side of the name table) and emptied whenever the fields change.
  NameKeyIndex& NameKeys() const { return nameKeys_; }

 private:
  const Field* FindSparse(uint32_t number) const;

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::string fullName_;
  bool defined_ = false;
  bool proto3_ = false;
  bool mapEntry_ = false;
  std::vector<Field> fields_;
  std::vector<uint32_t> numberOrder_;
  std::vector<std::string> oneofs_;
  std::vector<int32_t> dense_;  // field number -> index, for the usual small numbers
  std::unordered_map<std::string, size_t, Hash, std::equal_to<>> byName_;
  mutable NameKeyIndex nameKeys_;
};

inline bool Field::IsMap() const {
  return IsRepeated() && type == FieldType::Message && message->IsMapEntry();
}

}  // namespace quill::lua::pb

#pragma once
// One field of a loaded message type, with everything the codec needs resolved at load time.
#include "lua/pb/FieldType.h"

#include <cstdint>
#include <string>

namespace quill::lua::pb {

class MessageType;
class EnumType;

// A proto2 "[default = ...]" value, parsed once into the field's own kind.
struct DefaultValue {
  bool declared = false;
  int64_t integer = 0;  // signed and unsigned integers alike (two's complement bits)
  double real = 0;
  bool boolean = false;
  std::string text;  // string and bytes contents, or the enum value name
};

struct Field {
  std::string name;
  int nameSlot = 0;  // slot of the interned name in the state's Lua name table
  int index = 0;     // position in the owner's fields, in declaration order
  // Set when the owner is defined: the unpacked wire type, and whether the field is a
  // singular scalar outside any oneof (the decoder's fast path).
  int wire = 0;
  bool plainScalar = false;
  uint32_t number = 0;
  FieldType type = FieldType::Int32;
  Label label = Label::Optional;
  bool packed = false;
  // Absent and zero differ: proto2 singular fields, proto3 "optional", oneof members and
  // messages. Implicit-presence fields are neither written nor reported when zero.
  bool explicitPresence = true;
  int oneof = -1;        // index into the owner's oneof names, or -1
  std::string typeName;  // fully qualified, for messages, groups and enums
  MessageType* message = nullptr;
  EnumType* enumType = nullptr;
  DefaultValue defaultValue;

  bool IsRepeated() const { return label == Label::Repeated; }
  bool IsMessage() const { return type == FieldType::Message || type == FieldType::Group; }
  bool IsMap() const;
};

}  // namespace quill::lua::pb

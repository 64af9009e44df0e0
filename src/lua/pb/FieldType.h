#pragma once
// Field kinds and wire types of the protocol-buffer encoding, with the facts the codec needs
// about each kind.
#include <cstdint>
#include <string_view>

namespace quill::lua::pb {

// Numbered as in descriptor.proto, so descriptor values map directly.
enum class FieldType : uint8_t {
  Double = 1,
  Float = 2,
  Int64 = 3,
  Uint64 = 4,
  Int32 = 5,
  Fixed64 = 6,
  Fixed32 = 7,
  Bool = 8,
  String = 9,
  Group = 10,
  Message = 11,
  Bytes = 12,
  Uint32 = 13,
  Enum = 14,
  Sfixed32 = 15,
  Sfixed64 = 16,
  Sint32 = 17,
  Sint64 = 18,
};

enum class WireType : uint8_t {
  Varint = 0,
  Fixed64 = 1,
  LengthDelimited = 2,
  StartGroup = 3,
  EndGroup = 4,
  Fixed32 = 5,
};

enum class Label : uint8_t { Optional = 1, Required = 2, Repeated = 3 };

constexpr bool IsValidFieldType(int value) {
  return value >= 1 && value <= 18;
}

// The wire type a value of this kind is written with (unpacked).
constexpr WireType WireTypeOf(FieldType type) {
  switch (type) {
    case FieldType::Double:
    case FieldType::Fixed64:
    case FieldType::Sfixed64:
      return WireType::Fixed64;
    case FieldType::Float:
    case FieldType::Fixed32:
    case FieldType::Sfixed32:
      return WireType::Fixed32;
    case FieldType::String:
    case FieldType::Bytes:
    case FieldType::Message:
      return WireType::LengthDelimited;
    case FieldType::Group:
      return WireType::StartGroup;
    default:
      return WireType::Varint;
  }
}

// Scalars that may be packed into one length-delimited run.
constexpr bool IsPackable(FieldType type) {
  return type != FieldType::String && type != FieldType::Bytes && type != FieldType::Message &&
         type != FieldType::Group;
}

// Integer kinds whose values can exceed 2^53 and so need care on their way into Lua.
bool Is64Bit(FieldType type);

// The keyword used for the kind in .proto files ("int32", "string", ...).
std::string_view FieldTypeName(FieldType type);

std::string_view WireTypeName(int wireType);

}  // namespace quill::lua::pb

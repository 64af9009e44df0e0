/*
 * Gives names for field types and wire types, and tells which field types are 64-bit integers.
 */
#include "lua/pb/FieldType.h"

namespace quill::lua::pb {

// Double is left out although it takes eight bytes: the answer is about integers only.
bool Is64Bit(FieldType type) {
  switch (type) {
    case FieldType::Int64:
    case FieldType::Uint64:
    case FieldType::Fixed64:
    case FieldType::Sfixed64:
    case FieldType::Sint64:
      return true;
    default:
      return false;
  }
}

std::string_view FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::Double:
      return "double";
    case FieldType::Float:
      return "float";
    case FieldType::Int64:
      return "int64";
    case FieldType::Uint64:
      return "uint64";
    case FieldType::Int32:
      return "int32";
    case FieldType::Fixed64:
      return "fixed64";
    case FieldType::Fixed32:
      return "fixed32";
    case FieldType::Bool:
      return "bool";
    case FieldType::String:
      return "string";
    case FieldType::Group:
      return "group";
    case FieldType::Message:
      return "message";
    case FieldType::Bytes:
      return "bytes";
    case FieldType::Uint32:
      return "uint32";
    case FieldType::Enum:
      return "enum";
    case FieldType::Sfixed32:
      return "sfixed32";
    case FieldType::Sfixed64:
      return "sfixed64";
    case FieldType::Sint32:
      return "sint32";
    case FieldType::Sint64:
      return "sint64";
  }
  // Reached only by a value outside the enumerators above, for example one cast from a number.
  // Leaving out a default case lets compilers warn when a new type lacks a name.
  return "?";
}

std::string_view WireTypeName(int wireType) {
  switch (wireType) {
    case 0:
      return "varint";
    case 1:
      return "64-bit";
    case 2:
      return "length-delimited";
    case 3:
      return "start-group";
    case 4:
      return "end-group";
    case 5:
      return "32-bit";
    // Wire types 6 and 7 fit in the three tag bits but have no meaning, so they land here.
    default:
      return "invalid";
  }
}

}  // namespace quill::lua::pb

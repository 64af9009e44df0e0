#pragma once
// Codec switches that scripts set with pb.option(name); they belong to one Lua state.
#include <string_view>

namespace quill::lua::pb {

enum class EnumMode { Name, Value };

// How 64-bit integer fields reach scripts (see README.md).
enum class Int64Mode { Number, String, HexString, Cdata };

enum class DefaultsMode {
  Auto,       // zero values for proto3 implicit-presence fields, nothing for proto2
  None,       // only what the bytes carry
  Use,        // also proto2 declared defaults
  Metatable,  // defaults reached through a metatable instead of copied in
};

struct Options {
  EnumMode enums = EnumMode::Name;
  Int64Mode int64 = Int64Mode::Number;
  DefaultsMode defaults = DefaultsMode::Auto;
  bool encodeDefaults = false;     // write proto3 zero values too
  bool decodeEmptyArrays = false;  // absent repeated and map fields decode as {}
  // Integer fields refuse fractions and out-of-range numbers instead of truncating them
  // toward zero and wrapping them to the field's width.
  bool strictIntegers = false;

  // Applies a named option; false when the name is unknown.
  bool Apply(std::string_view name);
};

}  // namespace quill::lua::pb

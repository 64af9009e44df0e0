/*
 * Looks up an option by name in a fixed table and runs the small setter stored beside it. Options
 * that belong together write the same field, so the last one applied wins: "int64_as_string"
 * followed by "int64_as_number" leaves Number.
 */
#include "lua/pb/Options.h"

#include <functional>
#include <utility>

namespace quill::lua::pb {

bool Options::Apply(std::string_view name) {
  using Setter = void (*)(Options&);
  // The lambdas capture nothing, which lets them convert to plain function pointers and the table
  // be constexpr. A new switch needs just an entry here.
  static constexpr std::pair<std::string_view, Setter> kOptions[] = {
      {"enum_as_name", [](Options& o) { o.enums = EnumMode::Name; }},
      {"enum_as_value", [](Options& o) { o.enums = EnumMode::Value; }},
      {"int64_as_number", [](Options& o) { o.int64 = Int64Mode::Number; }},
      {"int64_as_string", [](Options& o) { o.int64 = Int64Mode::String; }},
      {"int64_as_hexstring", [](Options& o) { o.int64 = Int64Mode::HexString; }},
      {"int64_as_cdata", [](Options& o) { o.int64 = Int64Mode::Cdata; }},
      {"auto_default_values", [](Options& o) { o.defaults = DefaultsMode::Auto; }},
      {"no_default_values", [](Options& o) { o.defaults = DefaultsMode::None; }},
      {"use_default_values", [](Options& o) { o.defaults = DefaultsMode::Use; }},
      {"use_default_metatable", [](Options& o) { o.defaults = DefaultsMode::Metatable; }},
      {"encode_default_values", [](Options& o) { o.encodeDefaults = true; }},
      {"no_encode_default_values", [](Options& o) { o.encodeDefaults = false; }},
      {"decode_default_array", [](Options& o) { o.decodeEmptyArrays = true; }},
      {"no_decode_default_array", [](Options& o) { o.decodeEmptyArrays = false; }},
      {"encode_strict_integers", [](Options& o) { o.strictIntegers = true; }},
      {"no_encode_strict_integers", [](Options& o) { o.strictIntegers = false; }},
      // Output is always in field-number order, so these change nothing.
      {"encode_order", [](Options&) {}},
      {"no_encode_order", [](Options&) {}},
  };
  for (const auto& [optionName, set] : kOptions) {
    // Names must match exactly, including case and length.
    if (optionName == name) {
      set(*this);
      // Also reached for the two order options, so scripts that set them get success.
      return true;
    }
  }
  // No setter has run, so the options are as they were.
  return false;
}

}  // namespace quill::lua::pb

#pragma once
// Composite format texts in the form the game's scripts were written against:
// "{index[,alignment][:format]}", with "{{" and "}}" for literal braces. Arguments come
// from a JSON array, so a script can pass mixed strings and numbers in one text.
//
// Numbers take the standard specifiers D, X, F, N and G (with an optional precision) and
// simple digit patterns of '0', '#', ',' and '.' ("0.00", "#,##0"); a string ignores its
// specifier. null formats as "", booleans as "True"/"False", other arrays and objects as
// their compact JSON text. Malformed texts, unknown specifiers and indexes beyond the
// array throw std::invalid_argument; so does a result beyond kMaxResultBytes.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quill::util {

class CompositeFormat {
 public:
  static constexpr int kMaxAlignment = 999999;
  static constexpr std::size_t kMaxResultBytes = std::size_t{4} << 20;

  static std::string Apply(std::string_view format, const nlohmann::json& arguments);

 private:
  static std::string FormatArgument(const nlohmann::json& value, std::string_view specifier);
};

}  // namespace quill::util

#pragma once
// tostring of the engine's value types (Vector3, Quaternion, Color) shows their value, as
// the engine's own editors print it.

#include <cstdio>
#include <string>

namespace quill::lua::detail {

template <class... F>
std::string Printed(const char* format, F... values) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<double>(values)...);
  return text;
}

}  // namespace quill::lua::detail

/*
 * Copies named fields between a JSON object and typed variables, with a Read overload for each
 * target type and Write for the way back. A Read looks the key up, checks the shape of the value
 * and only then assigns; a missing key leaves the variable as it was, so a default set beforehand
 * stays. The numbers inside vectors and colours go through Number, which gives them one check and
 * one error text.
 */
#pragma once
// Reading and writing the field values UI components keep in templates: vectors as
// arrays of numbers, colours as [r, g, b] or [r, g, b, a]. A value of the wrong shape
// throws, so the template instantiator logs the component and keeps its defaults.

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace quill::engine {

class FieldValues {
 public:
  FieldValues() = delete;

  // Whole and fractional numbers both pass, so 3 and 3.5 are accepted, while the text "3" throws.
  static float Number(const nlohmann::json& value, const std::string& key) {
    if (!value.is_number()) throw std::invalid_argument("field \"" + key + "\" must be a number");
    return value.get<float>();
  }

  static void Read(const nlohmann::json& fields, const char* key, float& out) {
    if (auto it = fields.find(key); it != fields.end()) out = Number(*it, key);
  }
  static void Read(const nlohmann::json& fields, const char* key, int& out) {
    if (auto it = fields.find(key); it != fields.end()) {
      // The JSON type decides, not the value: 2 passes, 2.0 throws.
      if (!it->is_number_integer())
        throw std::invalid_argument(std::string("field \"") + key + "\" must be an integer");
      out = it->get<int>();
    }
  }
  static void Read(const nlohmann::json& fields, const char* key, bool& out) {
    if (auto it = fields.find(key); it != fields.end()) {
      if (!it->is_boolean())
        throw std::invalid_argument(std::string("field \"") + key + "\" must be true or false");
      out = it->get<bool>();
    }
  }
  static void Read(const nlohmann::json& fields, const char* key, std::string& out) {
    if (auto it = fields.find(key); it != fields.end()) {
      if (!it->is_string())
        throw std::invalid_argument(std::string("field \"") + key + "\" must be a text");
      out = it->get<std::string>();
    }
  }
  static void Read(const nlohmann::json& fields, const char* key, Vector2& out) {
    if (auto it = fields.find(key); it != fields.end()) {
      if (!it->is_array() || it->size() != 2)
        throw std::invalid_argument(std::string("field \"") + key + "\" must be [x, y]");
      // Both elements are converted before out is assigned, so [1, "x"] throws with out unchanged.
      out = {Number((*it)[0], key), Number((*it)[1], key)};
    }
  }
  static void Read(const nlohmann::json& fields, const char* key, Vector3& out) {
    if (auto it = fields.find(key); it != fields.end()) {
      if (!it->is_array() || it->size() != 3)
        throw std::invalid_argument(std::string("field \"") + key + "\" must be [x, y, z]");
      out = {Number((*it)[0], key), Number((*it)[1], key), Number((*it)[2], key)};
    }
  }
  static void Read(const nlohmann::json& fields, const char* key, Color& out) {
    if (auto it = fields.find(key); it != fields.end()) {
      if (!it->is_array() || (it->size() != 3 && it->size() != 4))
        throw std::invalid_argument(std::string("field \"") + key + "\" must be [r, g, b(, a)]");
      // Alpha is optional and defaults to 1: [1, 0, 0] is read as (1, 0, 0, 1).
      out = {Number((*it)[0], key), Number((*it)[1], key), Number((*it)[2], key),
             it->size() == 4 ? Number((*it)[3], key) : 1.0f};
    }
  }

  static nlohmann::json Write(Vector2 v) { return nlohmann::json::array({v.x, v.y}); }
  static nlohmann::json Write(Vector3 v) { return nlohmann::json::array({v.x, v.y, v.z}); }
  // Alpha is written even when it is 1, so reading the result back takes the four-element branch.
  static nlohmann::json Write(const Color& c) {
    return nlohmann::json::array({c.r, c.g, c.b, c.a});
  }
};

}  // namespace quill::engine

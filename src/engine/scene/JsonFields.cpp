/*
 * Implements a value-like holder around a heap-allocated JSON value: copies are deep, and
 * operations keep the pointer non-null.
 */
#include "engine/scene/JsonFields.h"

#include <nlohmann/json.hpp>

namespace quill::engine {

JsonFields::JsonFields() : value_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

JsonFields::JsonFields(const nlohmann::json& value)
    : value_(std::make_unique<nlohmann::json>(value)) {}

JsonFields::JsonFields(const JsonFields& other)
    : value_(std::make_unique<nlohmann::json>(*other.value_)) {}

JsonFields::JsonFields(JsonFields&& other) noexcept : value_(std::move(other.value_)) {
  other.value_ = std::make_unique<nlohmann::json>(nlohmann::json::object());
}

JsonFields& JsonFields::operator=(const JsonFields& other) {
  if (this != &other) *value_ = *other.value_;
  return *this;
}

// Swapping needs no allocation and leaves no null, but other ends up with this holder's former
// value, not an empty object.
JsonFields& JsonFields::operator=(JsonFields&& other) noexcept {
  if (this != &other) value_.swap(other.value_);
  return *this;
}

// Defined here because unique_ptr needs the complete JSON type to delete it.
JsonFields::~JsonFields() = default;

}  // namespace quill::engine

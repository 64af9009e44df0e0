#pragma once
// A JSON object held by value without making every includer compile the JSON library:
// template field values travel through headers that most of the client includes. Code
// that reads or writes the values includes <nlohmann/json.hpp> itself.

#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace quill::engine {

class JsonFields {
 public:
  JsonFields();                             // an empty object
  JsonFields(const nlohmann::json& value);  // NOLINT: converts like the value it holds
  JsonFields(const JsonFields& other);
  JsonFields(JsonFields&& other) noexcept;
  JsonFields& operator=(const JsonFields& other);
  JsonFields& operator=(JsonFields&& other) noexcept;
  ~JsonFields();

  const nlohmann::json& operator*() const noexcept { return *value_; }
  nlohmann::json& operator*() noexcept { return *value_; }
  const nlohmann::json* operator->() const noexcept { return value_.get(); }
  nlohmann::json* operator->() noexcept { return value_.get(); }

 private:
  // Never null: a moved-from holder is an empty object again.
  std::unique_ptr<nlohmann::json> value_;
};

}  // namespace quill::engine

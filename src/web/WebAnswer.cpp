/*
 * Turns a flat JSON object into a map of texts, checking size, syntax and shape in turn; the first
 * failure ends the reading with its reason in `error`.
 */
#include "web/WebAnswer.h"

#include <nlohmann/json.hpp>

namespace quill::web {

std::optional<std::map<std::string, std::string>> ReadFlatAnswer(std::string_view text,
                                                                 std::string& error) {
  if (text.size() > kMaxFlatAnswerBytes) {
    error = "answer of " + std::to_string(text.size()) + " bytes is too long to read (limit " +
            std::to_string(kMaxFlatAnswerBytes) + ")";
    return std::nullopt;
  }
  // The false turns exceptions off, so bad text comes back as a discarded value, tested next.
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = "answer is not JSON (or not UTF-8)";
    return std::nullopt;
  }
  if (!root.is_object()) {
    error = "answer is JSON but not an object";
    return std::nullopt;
  }
  std::map<std::string, std::string> members;
  for (const auto& [name, value] : root.items()) {
    if (value.is_structured()) {
      error = "answer member \"" + name + "\" is nested, a flat object was expected";
      return std::nullopt;
    }
    // dump would put quotes around a string, so strings are taken directly: "x", 5 and null become
    // x, 5 and an empty text.
    members[name] = value.is_string() ? value.get<std::string>()
                    : value.is_null() ? std::string()
                                      : value.dump();
  }
  return members;
}

}  // namespace quill::web

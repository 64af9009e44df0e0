#pragma once
// Reading of the web API's answers where the client itself looks into them.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quill::web {

// Answers longer than this are not read as JSON (they are still delivered as text).
constexpr std::size_t kMaxFlatAnswerBytes = 1 << 20;

// The answer as a JSON object of plain members (string, number, boolean, null), each as
// text: strings as they are, numbers and booleans as JSON writes them, null as "".
// Empty with `error` set for anything else: not JSON, not an object, a nested member,
// over kMaxFlatAnswerBytes, or not UTF-8.
std::optional<std::map<std::string, std::string>> ReadFlatAnswer(std::string_view text,
                                                                 std::string& error);

}  // namespace quill::web

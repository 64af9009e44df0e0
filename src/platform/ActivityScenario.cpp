#include "platform/ActivityScenario.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"

namespace quill::platform {
namespace {

std::string ArgumentText(const ActivityArgument& argument) {
  if (const auto* text = std::get_if<std::string>(&argument)) return *text;
  return std::to_string(std::get<std::int32_t>(argument));
}

// One pass over the text, so an argument that itself looks like "{arg1}" stays as it is.
std::string Substitute(const std::string& text, std::span<const ActivityArgument> arguments) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find("{arg", pos);
    if (open == std::string::npos) break;
    std::size_t digitsEnd = open + 4;
    // At most three digits are taken, so stoul below cannot overflow; {arg1234} therefore stays as
    // literal text.
    while (digitsEnd < text.size() && digitsEnd - open < 7 && text[digitsEnd] >= '0' &&
           text[digitsEnd] <= '9') {
      ++digitsEnd;
    }
    out.append(text, pos, open - pos);
    // For {arg0} at position 0, digitsEnd is 5 and text[5] is the closing brace, so index is 0 and
    // scanning goes on at 6.
    if (digitsEnd > open + 4 && digitsEnd < text.size() && text[digitsEnd] == '}') {
      const std::size_t index = std::stoul(text.substr(open + 4, digitsEnd - open - 4));
      if (index < arguments.size()) {
        out += ArgumentText(arguments[index]);
        pos = digitsEnd + 1;
        continue;
      }
    }
    // Not a usable placeholder, or no such argument: just the brace is copied and the search
    // restarts behind it. With x as argument 0, {arg{arg0} becomes {argx.
    out += '{';
    pos = open + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string RequiredName(const nlohmann::json& value, const char* key, const std::string& where) {
  auto it = value.find(key);
  if (it == value.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    throw std::invalid_argument(where + ": \"" + key + "\" must be a non-empty string");
  }
  return it->get<std::string>();
}

}  // namespace

ActivityMessage ActivityScenario::ReadMessage(const nlohmann::json& value,
                                              const std::string& where) {
  if (!value.is_object()) throw std::invalid_argument(where + ": a message must be an object");
  ActivityMessage message;
  message.object = RequiredName(value, "object", where);
  message.method = RequiredName(value, "method", where);
  auto text = value.find("text");
  // Unlike object and method, a missing or null text is accepted and sent as empty.
  if (text == value.end() || text->is_null()) {
    message.text.clear();
  } else if (text->is_string()) {
    message.text = text->get<std::string>();
  } else {
    message.text = text->dump();
  }
  return message;
}

ActivityScenario::Answer ActivityScenario::ReadAnswer(const nlohmann::json& value,
                                                      const std::string& where) {
  if (!value.is_array())
    throw std::invalid_argument(where + ": an answer must be an array of messages");
  Answer answer;
  // An empty array passes and gives an answer without messages, which still uses up a call in
  // NextAnswer.
  for (std::size_t i = 0; i < value.size(); ++i) {
    answer.push_back(ReadMessage(value[i], where + "[" + std::to_string(i) + "]"));
  }
  return answer;
}

ActivityScenario ActivityScenario::Parse(std::string_view json) {
  const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
  if (root.is_discarded()) throw std::invalid_argument("the scenario is not valid JSON");
  if (!root.is_object()) throw std::invalid_argument("the scenario must be a JSON object");

  ActivityScenario scenario;
  if (auto start = root.find("start"); start != root.end()) {
    scenario.start_ = ReadAnswer(*start, "start");
  }
  if (auto answers = root.find("answers"); answers != root.end()) {
    if (!answers->is_object())
      throw std::invalid_argument("\"answers\" must be an object of method names");
    for (const auto& [method, list] : answers->items()) {
      const std::string where = "answers." + method;
      // NextAnswer takes size() - 1 as the last index, so an empty list must not get through.
      if (!list.is_array() || list.empty()) {
        throw std::invalid_argument(where + ": must be a non-empty array of answers");
      }
      Script script;
      for (std::size_t i = 0; i < list.size(); ++i) {
        script.answers.push_back(ReadAnswer(list[i], where + "[" + std::to_string(i) + "]"));
      }
      scenario.answers_.emplace(method, std::move(script));
    }
  }
  for (const auto& [key, value] : root.items()) {
    (void)value;
    // Other keys are reported but do not fail the scenario; comment is skipped silently.
    if (key != "start" && key != "answers" && key != "comment") {
      engine::LogWarning("Activity scenario: unknown key \"" + key + "\" ignored");
    }
  }
  return scenario;
}

ActivityScenario ActivityScenario::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    engine::LogError("Activity scenario \"" + path +
                     "\" cannot be read; vendor calls get no answers");
    return {};
  }
  std::string text;
  // One byte more than the limit is asked for, so a longer file shows itself without being read
  // whole: 1048576 bytes pass, 1048577 do not.
  text.resize(kMaxFileBytes + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read is normal here; gcount tells how much of the buffer is file content.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) {
    engine::LogError("Activity scenario \"" + path +
                     "\" is larger than 1 MiB; vendor calls get no answers");
    return {};
  }
  try {
    return Parse(text);
  } catch (const std::exception& e) {
    engine::LogError("Activity scenario \"" + path + "\": " + e.what() +
                     "; vendor calls get no answers");
    return {};
  }
}

ActivityScenario::Answer ActivityScenario::NextAnswer(std::string_view method,
                                                      std::span<const ActivityArgument> arguments) {
  auto it = answers_.find(method);
  if (it == answers_.end()) return {};
  Script& script = it->second;
  // With two answers, calls 0, 1 and 2 take index 0, 1 and 1.
  const std::size_t index = std::min(script.calls, script.answers.size() - 1);
  ++script.calls;
  // Copied, so the stored placeholders survive for the next call with other arguments.
  Answer answer = script.answers[index];
  for (ActivityMessage& message : answer) message.text = Substitute(message.text, arguments);
  return answer;
}

}  // namespace quill::platform

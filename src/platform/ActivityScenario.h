#pragma once
// What the desktop activity answers to the vendor calls (log-in, pay, share, play-time
// checks), read from a JSON file that tests and developers write. The format is described
// in src/platform/README.md. A file that cannot be read or has the wrong shape is
// reported in the log and answers nothing; it never stops the client.

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/HostActivity.h"

namespace quill::platform {

// One activity-to-host message: a text for a method of a component on a named object.
struct ActivityMessage {
  std::string object;
  std::string method;
  std::string text;
  friend bool operator==(const ActivityMessage&, const ActivityMessage&) = default;
};

class ActivityScenario {
 public:
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

  using Answer = std::vector<ActivityMessage>;

  ActivityScenario() = default;
  // Logs the reason and returns an empty scenario when the file is unusable.
  static ActivityScenario Load(const std::string& path);
  // Throws std::invalid_argument naming the first fault.
  static ActivityScenario Parse(std::string_view json);

  // Messages sent once when the activity starts.
  const Answer& StartMessages() const { return start_; }

  // The answer to the next call of `method`: the nth call gets the nth answer, calls past
  // the last get the last again. "{arg0}", "{arg1}", ... in a text become the call's
  // arguments. Empty when the scenario has no answer for the method.
  Answer NextAnswer(std::string_view method, std::span<const ActivityArgument> arguments);
  bool Answers(std::string_view method) const { return answers_.find(method) != answers_.end(); }

  // Reads a message object {"object", "method", "text"}; a text that is not a string is
  // sent as its compact JSON. Throws std::invalid_argument.
  static ActivityMessage ReadMessage(const nlohmann::json& value, const std::string& where);
  static Answer ReadAnswer(const nlohmann::json& value, const std::string& where);

 private:
  struct Script {
    std::vector<Answer> answers;
    std::size_t calls = 0;
  };
  Answer start_;
  std::map<std::string, Script, std::less<>> answers_;
};

}  // namespace quill::platform

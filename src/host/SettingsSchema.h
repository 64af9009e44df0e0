#pragma once
// Every key the host reads from the app's settings file, with the kind of value it takes,
// so that a mistyped name or a value of the wrong kind is said at start instead of the
// shipped default being used silently.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quill::host {

enum class SettingKind {
  Text,
  Flag,
  Number,
  WholeNumber,
  Port,     // a whole number or its text
  Version,  // text holding a decimal number ("1.05"), compared as a number by the update
};

struct SettingKey {
  std::string_view key;  // dotted: "ipConfig.loginPort"
  SettingKind kind;
};

struct SettingsReport {
  std::vector<std::string> errors;    // values of the wrong kind: the start stops
  std::vector<std::string> warnings;  // names the host does not read
};

const std::vector<SettingKey>& KnownSettings();
const SettingKey* FindSetting(std::string_view key);
// "a number", "true or false", ...
std::string DescribeKind(SettingKind kind);
// Checks a whole settings document; `file` names it in the texts. Values never appear in
// them (some are secrets).
SettingsReport CheckSettings(const nlohmann::json& root, const std::string& file);

}  // namespace quill::host

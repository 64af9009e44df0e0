/*
 * Checks a settings document against one table of dotted keys and their kinds. CheckSettings
 * starts CheckLevel at the top with an empty prefix, and CheckLevel calls itself for nested
 * groups, adding the group's name and a dot to the prefix. The groups have no list of their own:
 * ChildNames derives them from the dots in the table, so for these checks a new key needs only its
 * row in KnownSettings.
 */
#include "host/SettingsSchema.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/runtime/NearestName.h"

namespace quill::host {

namespace {
using K = SettingKind;

bool IsDecimalText(const std::string& text) {
  // With empty text strtod converts nothing and end stays at the start, which is also the end of
  // the text, so the test below would accept it. For "1.05b" end stops after 4 of 5 characters and
  // the text is refused.
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

bool Fits(const nlohmann::json& value, SettingKind kind) {
  switch (kind) {
    case K::Text:
      return value.is_string();
    case K::Flag:
      return value.is_boolean();
    case K::Number:
      return value.is_number();
    case K::WholeNumber:
      // A number written as 3.0 is a floating-point value to the parser and does not pass as
      // whole.
      return value.is_number_integer();
    case K::Port:
      return value.is_number_integer() || value.is_string();
    case K::Version:
      return value.is_string() && IsDecimalText(value.get<std::string>());
  }
  return false;
}

std::string KindOf(const nlohmann::json& value) {
  if (value.is_string()) return "text";
  if (value.is_boolean()) return "true or false";
  if (value.is_number()) return "a number";
  if (value.is_object()) return "an object";
  if (value.is_array()) return "a list";
  return "null";
}

// The names one level below `prefix` ("" for the top), as written in the table.
std::vector<std::string> ChildNames(const std::string& prefix) {
  std::vector<std::string> names;
  for (const SettingKey& s : KnownSettings()) {
    const std::string_view key = s.key;
    // The prefix carries its closing dot. With "ipConfig." the key "ipConfig.loginIP" gives
    // "loginIP"; with the empty prefix the eight ipConfig keys together give "ipConfig" once,
    // thanks to the search before the push.
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = key.substr(prefix.size());
    std::string child(rest.substr(0, rest.find('.')));
    if (std::find(names.begin(), names.end(), child) == names.end()) names.push_back(child);
  }
  return names;
}

void CheckLevel(const nlohmann::json& object, const std::string& prefix, const std::string& file,
                SettingsReport& report) {
  const std::vector<std::string> children = ChildNames(prefix);
  for (const auto& [name, value] : object.items()) {
    const std::string key = prefix + name;
    if (const SettingKey* known = FindSetting(key)) {
      if (!Fits(value, known->kind))
        report.errors.push_back("Settings file " + file + ": \"" + key + "\" must be " +
                                DescribeKind(known->kind) + ", not " + KindOf(value));
      continue;
    }
    // A group is entered only when the table has names below it, so the recursion goes no deeper
    // than the table, and an unknown object gives one warning without its contents being walked.
    if (std::find(children.begin(), children.end(), name) != children.end()) {
      if (value.is_object())
        CheckLevel(value, key + ".", file, report);
      else
        report.errors.push_back("Settings file " + file + ": \"" + key +
                                "\" must be an object of settings, not " + KindOf(value));
      continue;
    }
    std::string text = "Settings file " + file + ": unknown key \"" + key + "\", not read";
    // Only names of this level are candidates, so a mistyped name under "web" is not matched with
    // a key of another group.
    if (std::optional<std::string> near = engine::NearestName(name, children))
      text += " (did you mean \"" + prefix + *near + "\"?)";
    report.warnings.push_back(text);
  }
}
}  // namespace

const std::vector<SettingKey>& KnownSettings() {
  // Built on first use and constant afterwards, because FindSetting hands out pointers to the
  // elements. A key must not also be the front part of another one: CheckLevel looks for an exact
  // key first and would then not walk the group.
  static const std::vector<SettingKey> keys = {
      {"app.version", K::Version},
      {"web.apiUrl", K::Text},
      {"web.payReturnLink", K::Text},
      {"web.aesKey", K::Text},
      {"web.aesIv", K::Text},
      {"web.signKey", K::Text},
      {"web.tokenFolder", K::Text},
      {"web.tokenKeyring", K::Flag},
      {"wechat.appId", K::Text},
      {"wechat.appSecret", K::Text},
      {"wechat.openApiUrl", K::Text},
      {"net.headerMark", K::Text},
      {"net.headerKey", K::Text},
      {"update.publicKey", K::Text},
      {"update.checkMd5", K::Flag},
      {"update.requestTimeoutSeconds", K::Number},
      {"files.maxExtractBytes", K::Number},
      {"transport.caFile", K::Text},
      {"transport.connectTimeoutSeconds", K::Number},
      {"transport.closeTimeoutSeconds", K::Number},
      {"transport.lowSpeedSeconds", K::Number},
      {"transport.lowSpeedBytesPerSecond", K::Number},
      {"transport.requestTimeoutSeconds", K::Number},
      {"transport.maxWebSocketMessageBytes", K::Number},
      {"transport.maxSendQueueBytes", K::Number},
      {"lua.unsafeLibraries", K::Flag},
      {"lua.watchdogSeconds", K::Number},
      {"lua.frameLimitSeconds", K::Number},
      {"ipConfig.loginIP", K::Text},
      {"ipConfig.loginPort", K::Port},
      {"ipConfig.bankIP", K::Text},
      {"ipConfig.bankPort", K::Port},
      {"ipConfig.hornIP", K::Text},
      {"ipConfig.hornPort", K::Port},
      {"ipConfig.taskIP", K::Text},
      {"ipConfig.taskPort", K::Port},
      {"activity.oaid", K::Text},
      {"activity.operator", K::Text},
      {"activity.permissionResult", K::WholeNumber},
      {"activity.linkOpener", K::Text},
      {"activity.scenario", K::Text},
      {"activity.controlSocket", K::Flag},
      {"activity.controlSocketPath", K::Text},
      {"activity.clipboard", K::Text},
      {"analytics.appKey", K::Text},
  };
  return keys;
}

const SettingKey* FindSetting(std::string_view key) {
  for (const SettingKey& s : KnownSettings())
    if (s.key == key) return &s;
  return nullptr;
}

std::string DescribeKind(SettingKind kind) {
  switch (kind) {
    case K::Text:
      return "text";
    case K::Flag:
      return "true or false";
    case K::Number:
      return "a number";
    case K::WholeNumber:
      return "a whole number";
    case K::Port:
      return "a port number (or its text)";
    case K::Version:
      return "text holding a decimal number, such as \"1.05\"";
  }
  return "a value";
}

SettingsReport CheckSettings(const nlohmann::json& root, const std::string& file) {
  SettingsReport report;
  // Anything but an object gives an empty report; LoadText refuses such a document with an error
  // of its own.
  if (root.is_object()) CheckLevel(root, "", file, report);
  return report;
}

}  // namespace quill::host

/*
 * Keeps one JSON object in memory and answers typed lookups in it by dotted path. The constructor
 * fills it from the settings file through LoadText, Override writes single values into the same
 * tree, and the getters walk that tree through Find, so an override wins over the file simply by
 * replacing its value. A successful LoadText replaces the whole tree, so overrides made before it
 * are lost.
 */
#include "host/Settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"
#include "engine/scene/JsonLines.h"
#include "host/AppPaths.h"

namespace quill::host {

// Defined here because the header only forward-declares the JSON type, and unique_ptr needs the
// complete type to delete it.
Settings::~Settings() = default;

Settings::Settings() : root_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {
  std::string path = AppPaths::AppDataPath() + "/settings.json";
  std::error_code ec;
  // An empty data path would make this look for /settings.json at the root of the file system. The
  // error_code overload returns false instead of throwing when the path cannot be examined.
  if (AppPaths::AppDataPath().empty() || !std::filesystem::is_regular_file(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  LoadText(text.str(), path);
}

void Settings::LoadText(const std::string& text, const std::string& nameForErrors) {
  fileName_ = nameForErrors;
  loadError_.clear();
  try {
    nlohmann::json parsed = nlohmann::json::parse(text);
    // Text such as [1] or 3 is valid JSON but has no keys to look up. The tree is replaced only
    // after this test, so a failed load leaves the earlier settings in place.
    if (!parsed.is_object()) {
      loadError_ = "Settings file " + nameForErrors + " is not a JSON object ({...})";
      engine::LogError(loadError_);
      return;
    }
    *root_ = std::move(parsed);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser's byte counts from 1 and points just past the fault.
    const engine::TextPosition at = engine::PositionOfOffset(text, e.byte > 0 ? e.byte - 1 : 0);
    std::string reason = e.what();
    if (const std::size_t colon = reason.rfind(": "); colon != std::string::npos)
      reason = reason.substr(colon + 2);
    loadError_ = "Settings file " + nameForErrors + " does not parse at line " +
                 std::to_string(at.line) + ", column " + std::to_string(at.column) + ": " + reason;
    engine::LogError(loadError_);
  } catch (const nlohmann::json::exception& e) {
    loadError_ = "Settings file " + nameForErrors + " does not parse: " + e.what();
    engine::LogError(loadError_);
  }
}

SettingsReport Settings::Check() const {
  return CheckSettings(*root_, fileName_);
}

const nlohmann::json* Settings::Find(const std::string& key) const {
  // For "web.apiUrl" the first turn finds the dot at 3 and steps into "web"; the second starts at
  // 4, finds no dot and returns "apiUrl". The pointer refers into the tree, so it must not be kept
  // across LoadText or Override.
  const nlohmann::json* node = root_.get();
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t dot = key.find('.', start);
    std::string part =
        key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (!node->is_object()) return nullptr;
    auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
    if (dot == std::string::npos) return node;
    start = dot + 1;
  }
  return nullptr;
}

void Settings::Override(const std::string& key, const std::string& value) {
  nlohmann::json parsed = nlohmann::json::parse(value, nullptr, false);
  // A key that takes text keeps what was typed: --set app.version=1.05 is the text "1.05".
  const SettingKey* known = FindSetting(key);
  const bool text =
      known && (known->kind == SettingKind::Text || known->kind == SettingKind::Version);
  if (parsed.is_discarded() || (text && !parsed.is_string())) parsed = value;
  nlohmann::json* node = root_.get();
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = key.find('.', start);
    const std::string part =
        key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // A plain value in the middle of the path gives way to an object: overriding "web.apiUrl"
    // while "web" is 5 drops the 5.
    if (!node->is_object()) *node = nlohmann::json::object();
    node = &(*node)[part];
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  *node = std::move(parsed);
}

bool Settings::Has(const std::string& key) const {
  return Find(key) != nullptr;
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) const {
  const nlohmann::json* v = Find(key);
  return v && v->is_string() ? v->get<std::string>() : fallback;
}

int Settings::GetInt(const std::string& key, int fallback) const {
  const nlohmann::json* v = Find(key);
  // Nothing is converted: the text "7" and the number 7.0 both give the fallback here, while
  // GetDouble takes 7 as well as 7.0.
  return v && v->is_number_integer() ? v->get<int>() : fallback;
}

double Settings::GetDouble(const std::string& key, double fallback) const {
  const nlohmann::json* v = Find(key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) const {
  const nlohmann::json* v = Find(key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

nlohmann::json Settings::GetJson(const std::string& key) const {
  const nlohmann::json* v = Find(key);
  return v ? *v : nlohmann::json();
}

}  // namespace quill::host

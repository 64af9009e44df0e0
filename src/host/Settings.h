#pragma once
// Deployment settings: the app package's "settings.json", read once per client. Keys are
// dotted paths into the JSON ("web.apiUrl" is {"web": {"apiUrl": ...}}). Every reader
// passes the value the system ships with as the default, so a package without the file,
// or without a key, behaves as shipped. Values are never logged: some are secrets.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/runtime/Singletion.h"
#include "host/SettingsSchema.h"

namespace quill::host {

class Settings : public engine::Singletion<Settings> {
 public:
  // Reads AppDataPath() + "/settings.json"; a missing file is an empty set, a broken one
  // is logged (with the file name, line and column) and kept in LoadError().
  Settings();
  ~Settings();
  // For tests and tools: settings from a JSON text.
  void LoadText(const std::string& text, const std::string& nameForErrors);
  // Why the settings file could not be read ("" when it could, or there is none): a
  // client does not start on guessed settings.
  const std::string& LoadError() const { return loadError_; }
  // Values of the wrong kind (errors) and names the host does not read (warnings), as
  // the file and the overrides have them.
  SettingsReport Check() const;

  // Sets one key for this run (the runner's --set): the value is read as JSON when it
  // parses (numbers, true, false, quoted text, objects), as plain text otherwise.
  void Override(const std::string& key, const std::string& value);

  std::string GetString(const std::string& key, const std::string& fallback) const;
  int GetInt(const std::string& key, int fallback) const;
  double GetDouble(const std::string& key, double fallback) const;
  bool GetBool(const std::string& key, bool fallback) const;
  // The raw JSON under a key (objects and arrays), or null when absent.
  nlohmann::json GetJson(const std::string& key) const;
  bool Has(const std::string& key) const;

 private:
  const nlohmann::json* Find(const std::string& key) const;
  std::unique_ptr<nlohmann::json> root_;  // an object, never null
  std::string fileName_ = "settings.json";
  std::string loadError_;
};

}  // namespace quill::host

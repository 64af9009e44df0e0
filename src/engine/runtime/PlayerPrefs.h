#pragma once
// Small saved settings by key (ints, floats, strings), kept as JSON in the persistent
// data folder. Read on first use; Save writes a temporary file and renames it over the
// old one, so a crash leaves either the old or the new file, never half of one. A file
// that does not parse is moved aside (".corrupt") with an error line, not overwritten.
// Saved again when the World ends if anything changed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "engine/runtime/Singletion.h"

namespace quill::engine {

class PlayerPrefs : public Singletion<PlayerPrefs> {
 public:
  static constexpr const char* kFileName = "prefs.json";
  // A larger file is not read (it is treated like a corrupt one).
  static constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

  PlayerPrefs();
  ~PlayerPrefs();
  PlayerPrefs(const PlayerPrefs&) = delete;
  PlayerPrefs& operator=(const PlayerPrefs&) = delete;

  // Defaults to persistentDataPath/prefs.json of the World; empty keeps everything in
  // memory. Setting it reloads from the new file.
  void SetFilePath(std::filesystem::path path);
  const std::filesystem::path& filePath();

  // A key holding another kind of value reads as the default.
  int GetInt(std::string_view key, int defaultValue = 0);
  float GetFloat(std::string_view key, float defaultValue = 0);
  std::string GetString(std::string_view key, std::string_view defaultValue = "");
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key);
  void DeleteKey(std::string_view key);
  void DeleteAll();
  // Returns false (and logs) when the file could not be written; the values stay.
  bool Save();

 private:
  void EnsureLoaded();
  void Load();
  const nlohmann::json* Lookup(std::string_view key);
  void Put(std::string_view key, nlohmann::json value);

  bool loaded_ = false;
  bool pathSet_ = false;
  bool dirty_ = false;
  std::filesystem::path path_;
  std::unique_ptr<nlohmann::json> values_;  // an object, never null
};

}  // namespace quill::engine

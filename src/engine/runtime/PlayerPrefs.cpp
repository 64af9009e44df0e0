/*
 * Stores a player's settings as one JSON object, read from disk on first use and kept in memory
 * until Save writes it back. Reads go through Lookup and writes through Put, and both load the
 * file first. Changes set dirty_, which makes the destructor save what is still pending. With no
 * path, the values live in memory only.
 */
#include "engine/runtime/PlayerPrefs.h"

#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/AtomicFileWriter.h"
#include "engine/runtime/Log.h"

namespace quill::engine {

PlayerPrefs::PlayerPrefs() : values_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

PlayerPrefs::~PlayerPrefs() {
  // dirty_ is set only after a load, which has already settled the path, so saving here does not
  // need a current World to find it.
  if (dirty_) Save();
}

void PlayerPrefs::SetFilePath(std::filesystem::path path) {
  path_ = std::move(path);
  pathSet_ = true;
  // Makes the next access read the new file. Values held for the old path are dropped, so call
  // Save first to keep pending changes.
  loaded_ = false;
  *values_ = nlohmann::json::object();
  dirty_ = false;
}

const std::filesystem::path& PlayerPrefs::filePath() {
  if (!pathSet_) {
    // Settled once, even when the folder is empty, so persistentDataPath must be filled in before
    // the first access.
    pathSet_ = true;
    const std::string& folder = World::Current().application().persistentDataPath;
    if (!folder.empty()) path_ = std::filesystem::path(folder) / kFileName;
  }
  return path_;
}

void PlayerPrefs::EnsureLoaded() {
  if (loaded_) return;
  // Set before loading, so that a log sink reading a preference during the error message below
  // does not start a second load.
  loaded_ = true;
  Load();
}

void PlayerPrefs::Load() {
  const std::filesystem::path& path = filePath();
  if (path.empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  nlohmann::json parsed;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  // An oversized or unreadable file leaves parsed null and takes the same path as bad JSON, which
  // parse reports as a discarded value instead of throwing.
  if (!ec && size <= kMaxFileBytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    parsed = nlohmann::json::parse(text.str(), nullptr, false);
  }
  if (!parsed.is_object()) {
    std::filesystem::path aside = path;
    aside += ".corrupt";
    // Moving the file keeps its contents from being overwritten by the next Save.
    std::filesystem::rename(path, aside, ec);
    LogError("Preferences file \"" + path.string() + "\" is not valid; moved aside to \"" +
             aside.string() + "\" and starting empty");
    return;
  }
  *values_ = std::move(parsed);
}

// The pointer refers into values_, so use it before the next change to the preferences.
const nlohmann::json* PlayerPrefs::Lookup(std::string_view key) {
  EnsureLoaded();
  auto it = values_->find(key);
  return it == values_->end() ? nullptr : &*it;
}

void PlayerPrefs::Put(std::string_view key, nlohmann::json value) {
  EnsureLoaded();
  (*values_)[std::string(key)] = std::move(value);
  dirty_ = true;
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
  const nlohmann::json* v = Lookup(key);
  // Types are not converted: a value stored by SetFloat gives the default here, and one stored by
  // SetInt gives the default in GetFloat.
  if (!v || !v->is_number_integer()) return defaultValue;
  auto n = v->get<std::int64_t>();
  // A stored 3000000000 gives the default instead of a wrapped number.
  if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
    return defaultValue;
  return static_cast<int>(n);
}

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  const nlohmann::json* v = Lookup(key);
  return v && v->is_number_float() ? v->get<float>() : defaultValue;
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  const nlohmann::json* v = Lookup(key);
  return v && v->is_string() ? v->get<std::string>() : std::string(defaultValue);
}

void PlayerPrefs::SetInt(std::string_view key, int value) {
  Put(key, value);
}
// Stored as a double so the file keeps it a float even when the value is whole.
void PlayerPrefs::SetFloat(std::string_view key, float value) {
  Put(key, static_cast<double>(value));
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  Put(key, std::string(value));
}

bool PlayerPrefs::HasKey(std::string_view key) {
  return Lookup(key) != nullptr;
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  // Without loading first, a later load would bring the deleted key back from the file.
  EnsureLoaded();
  auto it = values_->find(key);
  // Deleting an absent key leaves dirty_ alone and causes no needless write.
  if (it == values_->end()) return;
  values_->erase(it);
  dirty_ = true;
}

void PlayerPrefs::DeleteAll() {
  EnsureLoaded();
  *values_ = nlohmann::json::object();
  dirty_ = true;
}

bool PlayerPrefs::Save() {
  // Saving before any access must write back the file's own values, not an empty object.
  EnsureLoaded();
  const std::filesystem::path& path = filePath();
  // Memory-only preferences count as saved.
  if (path.empty()) {
    dirty_ = false;
    return true;
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::string error;
  try {
    // Invalid UTF-8 in a value is replaced rather than failing the whole save.
    const std::string text = values_->dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // Player preferences are the player's own: readable by nobody else.
    base::AtomicFileWriter::WriteAll(
        path.string(), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0600);
    // Cleared only once the write has returned; after an exception it stays set, so the destructor
    // tries again.
    dirty_ = false;
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  }
  LogError("Preferences not saved to \"" + path.string() + "\": " + error);
  return false;
}

}  // namespace quill::engine

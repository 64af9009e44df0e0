#include "engine/runtime/PlayerPrefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/runtime/Log.h"

namespace quill::engine {
namespace {

// Writes all of data and flushes it to the disk before the rename makes it current.
bool WriteDurably(const std::filesystem::path& path, const std::string& data, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < data.size()) {
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

PlayerPrefs::PlayerPrefs() : values_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}

PlayerPrefs::~PlayerPrefs() {
  if (dirty_) Save();
}

void PlayerPrefs::SetFilePath(std::filesystem::path path) {
  path_ = std::move(path);
  pathSet_ = true;
  loaded_ = false;
  *values_ = nlohmann::json::object();
  dirty_ = false;
}

const std::filesystem::path& PlayerPrefs::filePath() {
  if (!pathSet_) {
    pathSet_ = true;
    const std::string& folder = World::Current().application().persistentDataPath;
    if (!folder.empty()) path_ = std::filesystem::path(folder) / kFileName;
  }
  return path_;
}

void PlayerPrefs::EnsureLoaded() {
  if (loaded_) return;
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
  if (!ec && size <= kMaxFileBytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    parsed = nlohmann::json::parse(text.str(), nullptr, false);
  }
  if (!parsed.is_object()) {
    std::filesystem::path aside = path;
    aside += ".corrupt";
    std::filesystem::rename(path, aside, ec);
    LogError("Preferences file \"" + path.string() + "\" is not valid; moved aside to \"" +
             aside.string() + "\" and starting empty");
    return;
  }
  *values_ = std::move(parsed);
}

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
  if (!v || !v->is_number_integer()) return defaultValue;
  auto n = v->get<std::int64_t>();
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
  EnsureLoaded();
  auto it = values_->find(key);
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
  EnsureLoaded();
  const std::filesystem::path& path = filePath();
  if (path.empty()) {
    dirty_ = false;
    return true;
  }
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  std::string error;
  std::string text;
  try {
    // Invalid UTF-8 in a value is replaced rather than failing the whole save.
    text = values_->dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error.empty() && WriteDurably(temporary, text, error)) {
    std::filesystem::rename(temporary, path, ec);
    if (!ec) {
      dirty_ = false;
      return true;
    }
    error = ec.message();
  }
  std::filesystem::remove(temporary, ec);
  LogError("Preferences not saved to \"" + path.string() + "\": " + error);
  return false;
}

}  // namespace quill::engine

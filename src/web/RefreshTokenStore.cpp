/*
 * Stores and reads back one token, choosing between the keyring and a private file. Set and the
 * migrations inside Get go through Persist, which tries the keyring first and falls back to
 * WriteFile. Get first moves any plain preference into the store, then asks the keyring, then the
 * file. The shared `keyring_` flag steers this and, once cleared by a failure, stays false for the
 * life of the object.
 */
#include "web/RefreshTokenStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/runtime/Log.h"
#include "engine/runtime/PlayerPrefs.h"
#include "engine/runtime/World.h"
#include "web/SecretServiceStore.h"

namespace quill::web {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxTokenBytes = 64 * 1024;

// A write may take only part of the bytes, so the rest is offered again; an interrupted call is
// retried.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool EnsurePrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return false;
  // Applied to an existing folder as well, since create_directories leaves its mode alone.
  return ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

RefreshTokenStore::RefreshTokenStore(fs::path folder, bool useKeyring)
    : folder_(folder.empty() ? DefaultFolder() : std::move(folder)),
      keyring_(useKeyring && SecretServiceStore::SessionOffered()) {}

void RefreshTokenStore::KeyringFailed(const std::string& error) {
  engine::LogWarning("RefreshTokenStore: the session's keyring cannot be used (" + error +
                     "); the token is kept in " + FilePath().string());
  keyring_ = false;
}

// A keyring failure falls through to the file in the same call, so false means that the file could
// not be written either.
bool RefreshTokenStore::Persist(std::string_view token) {
  if (keyring_) {
    std::string error;
    if (SecretServiceStore::Store(folder_.string(), token, error)) {
      // No copy stays behind in the file once the keyring holds the token.
      std::error_code ec;
      fs::remove(FilePath(), ec);
      return true;
    }
    KeyringFailed(error);
  }
  return WriteFile(token);
}

fs::path RefreshTokenStore::DefaultFolder() {
  // A relative XDG_STATE_HOME is passed over; "/s" gives "/s/quill".
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
    return fs::path(state) / "quill";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "state" / "quill";
  // The user id keeps users apart in the shared temporary folder.
  return fs::temp_directory_path() / ("quill-" + std::to_string(::getuid()));
}

bool RefreshTokenStore::Set(std::string_view token) {
  if (!Persist(token)) return false;
  // An older plain copy must not come back over the new token on the next Get.
  DeletePlainPreference();
  return true;
}

bool RefreshTokenStore::WriteFile(std::string_view token) {
  if (!EnsurePrivateFolder(folder_)) {
    engine::LogError("RefreshTokenStore: cannot make the private folder " + folder_.string());
    return false;
  }
  const fs::path target = FilePath();
  const fs::path temporary = target.string() + ".~tmp";
  // The mode given here counts only when the file is created; fchmod below also covers a leftover
  // temporary file.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The bytes are synced before the rename, so the target name never moves to a file whose
  // contents were not flushed. Until then the old token stays in place.
  bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 && WriteAll(fd, token) && ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    engine::LogError("RefreshTokenStore: cannot write " + target.string() + ": " +
                     std::strerror(errno));
    ::unlink(temporary.c_str());
  }
  return ok;
}

std::string RefreshTokenStore::Get() {
  // When the private file cannot be written the plain copy stays and is still the answer.
  if (auto plain = MovePlainPreference()) return *plain;
  if (keyring_) {
    std::string error;
    const auto stored = SecretServiceStore::Lookup(folder_.string(), error);
    // This clears `keyring_`, so the check before Persist below does not try the failed keyring
    // again.
    if (!stored) KeyringFailed(error);
    if (stored && !stored->empty()) return *stored;
    // A file written while the keyring was not at hand is moved into it.
    const std::string fromFile = ReadFile();
    if (keyring_ && !fromFile.empty()) Persist(fromFile);
    return fromFile;
  }
  return ReadFile();
}

std::string RefreshTokenStore::ReadFile() const {
  std::ifstream in(FilePath(), std::ios::binary);
  if (!in) return {};
  // One byte more than the limit is requested to detect long files: 65536 bytes are accepted,
  // while a read of 65537 means the file is too long.
  std::string token(kMaxTokenBytes + 1, '\0');
  in.read(token.data(), static_cast<std::streamsize>(token.size()));
  token.resize(static_cast<std::size_t>(in.gcount()));
  if (token.size() > kMaxTokenBytes) {
    engine::LogError("RefreshTokenStore: " + FilePath().string() + " is too long, ignored");
    return {};
  }
  return token;
}

std::optional<std::string> RefreshTokenStore::MovePlainPreference() {
  // Without a current World the preferences are not consulted, and Get goes on to the store.
  if (!engine::World::CurrentOrNull()) return std::nullopt;
  auto& prefs = engine::PlayerPrefs::Instance();
  if (!prefs.HasKey(kKey)) return std::nullopt;
  const std::string plain = prefs.GetString(kKey);
  // Only removed from the plain store once it is safe in the private one.
  if (!Persist(plain)) return plain;
  DeletePlainPreference();
  engine::LogInfo("RefreshTokenStore: moved the refresh token out of the plain preferences");
  return std::nullopt;
}

void RefreshTokenStore::DeletePlainPreference() {
  if (!engine::World::CurrentOrNull()) return;
  auto& prefs = engine::PlayerPrefs::Instance();
  if (!prefs.HasKey(kKey)) return;
  prefs.DeleteKey(kKey);
  prefs.Save();
}

}  // namespace quill::web

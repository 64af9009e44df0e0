#pragma once
// Where the WeChat refresh token is kept: the session's Secret Service (keyring) when the
// session offers one and `useKeyring` is set, otherwise a file readable only by the user
// ("refresh_token", mode 0600, in a folder of mode 0700) outside the data folder, since the
// data folder is the scripts' to read and unpack into. The folder is a setting, so that
// tests and load-test clients on one machine do not share a token (keyring entries are
// told apart by it too). A keyring that fails is reported once and the file used instead.
// A token still found under "refresh_token" in the plain preferences (where older clients
// kept it) is moved into the store and removed from there on first use.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quill::web {

class RefreshTokenStore {
 public:
  static constexpr const char* kKey = "refresh_token";

  // An empty folder means the default: $XDG_STATE_HOME/quill, or ~/.local/state/quill.
  RefreshTokenStore(std::filesystem::path folder, bool useKeyring);

  // False (logged, the old token kept) when it could not be stored.
  bool Set(std::string_view token);
  // The stored token, "" when none.
  std::string Get();

  static std::filesystem::path DefaultFolder();
  const std::filesystem::path& folder() const { return folder_; }
  // The keyring is in use (asked for, offered, and not failed so far).
  bool usesKeyring() const { return keyring_; }

 private:
  // The plain value when it is there and could not be moved.
  std::optional<std::string> MovePlainPreference();
  void DeletePlainPreference();
  bool Persist(std::string_view token);
  bool WriteFile(std::string_view token);
  std::string ReadFile() const;
  void KeyringFailed(const std::string& error);
  std::filesystem::path FilePath() const { return folder_ / kKey; }

  std::filesystem::path folder_;
  bool keyring_ = false;
};

}  // namespace quill::web

#pragma once
// Where the WeChat refresh token is kept: a file readable only by the user ("refresh_token",
// mode 0600, in a folder of mode 0700) outside the data folder, since the data folder is
// the scripts' to read and unpack into. The folder is a setting, so that tests and
// load-test clients on one machine do not share a token. A token still found under
// "refresh_token" in the plain preferences (where older clients kept it) is moved here and
// removed from there on first use.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quill::web {

class RefreshTokenStore {
 public:
  static constexpr const char* kKey = "refresh_token";

  // An empty folder means the default: $XDG_STATE_HOME/quill, or ~/.local/state/quill.
  explicit RefreshTokenStore(std::filesystem::path folder);

  // False (logged, the old token kept) when the file could not be written.
  bool Set(std::string_view token);
  // The stored token, "" when none.
  std::string Get();

  static std::filesystem::path DefaultFolder();
  const std::filesystem::path& folder() const { return folder_; }

 private:
  // The plain value when it is there and could not be moved.
  std::optional<std::string> MovePlainPreference();
  void DeletePlainPreference();
  bool WriteFile(std::string_view token);
  std::filesystem::path FilePath() const { return folder_ / kKey; }

  std::filesystem::path folder_;
};

}  // namespace quill::web

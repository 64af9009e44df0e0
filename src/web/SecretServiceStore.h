#pragma once
// The desktop's Secret Service (the keyring of the session, through libsecret), for the one
// secret the client keeps: the WeChat refresh token. Entries are told apart by the token
// folder setting, so that clients with their own folders keep their own tokens.

#include <optional>
#include <string>
#include <string_view>

namespace quill::web {

class SecretServiceStore {
 public:
  // A session bus is named in the environment. Without one libsecret is not asked at all
  // (it would try to start a bus of its own).
  static bool SessionOffered();

  // False (with `error`) when the service cannot be used.
  static bool Store(const std::string& owner, std::string_view secret, std::string& error);
  // The secret, "" when none is stored, nullopt (with `error`) when the service cannot be used.
  static std::optional<std::string> Lookup(const std::string& owner, std::string& error);
  static bool Clear(const std::string& owner, std::string& error);
};

}  // namespace quill::web

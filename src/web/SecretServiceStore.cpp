/*
 * Stores, looks up and clears a secret for each owner through libsecret's synchronous calls, which
 * block until the service answers. The owner is passed as the "folder" attribute of one shared
 * schema, and that attribute must be the same in the three calls for them to reach the same entry.
 */
#include "web/SecretServiceStore.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace quill::web {
namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    // Zeroed first, so the unused attribute slots end the list after "folder".
    SecretSchema made{};
    made.name = "org.quill.RefreshToken";
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

// Takes over the error and frees it, so the caller must not use it afterwards.
std::string TakeMessage(GError* error) {
  std::string message = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

bool SecretServiceStore::SessionOffered() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus != nullptr && *bus != '\0';
}

bool SecretServiceStore::Store(const std::string& owner, std::string_view secret,
                               std::string& error) {
  GError* failure = nullptr;
  // A string_view need not end in a null character, which libsecret expects, hence the copy.
  const std::string text(secret);
  const gboolean ok =
      secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Quill refresh token",
                                 text.c_str(), nullptr, &failure, "folder", owner.c_str(), nullptr);
  if (!ok) error = TakeMessage(failure);
  return ok;
}

std::optional<std::string> SecretServiceStore::Lookup(const std::string& owner,
                                                      std::string& error) {
  GError* failure = nullptr;
  gchar* found =
      secret_password_lookup_sync(Schema(), nullptr, &failure, "folder", owner.c_str(), nullptr);
  // A null result alone only means that nothing is stored; the error pointer tells a failure apart
  // from that.
  if (failure) {
    error = TakeMessage(failure);
    return std::nullopt;
  }
  std::string secret = found ? found : "";
  if (found) secret_password_free(found);
  return secret;
}

bool SecretServiceStore::Clear(const std::string& owner, std::string& error) {
  GError* failure = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &failure, "folder", owner.c_str(), nullptr);
  // The call's own result is ignored, so clearing an entry that does not exist counts as success.
  if (failure) {
    error = TakeMessage(failure);
    return false;
  }
  return true;
}

}  // namespace quill::web

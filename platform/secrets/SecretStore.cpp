#include "platform/secrets/SecretStore.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace plat {
namespace {

const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.kelda.Secret",
      SECRET_SCHEMA_NONE,
      {
          {"program", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"profile", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Without a session bus libsecret would try to start one; a program run from a plain console
// has no Secret Service to talk to, so it keeps nothing.
bool ServiceReachable() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus && *bus;
}

class DesktopSecretStore : public SecretStore {
 public:
  std::optional<std::string> Lookup(const SecretKey& key) override {
    if (!ServiceReachable()) return std::nullopt;
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "program", key.program.c_str(), "profile",
                                                key.profile.c_str(), "name", key.name.c_str(), nullptr);
    if (error) g_error_free(error);
    if (!secret) return std::nullopt;
    std::string text(secret);
    secret_password_free(secret);
    return text;
  }

  bool Store(const SecretKey& key, std::string_view secret) override {
    if (!ServiceReachable()) return false;
    const std::string label = key.program + ": " + key.name;
    const std::string text(secret);
    GError* error = nullptr;
    const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                                   nullptr, &error, "program", key.program.c_str(), "profile",
                                                   key.profile.c_str(), "name", key.name.c_str(), nullptr);
    if (error) g_error_free(error);
    return ok;
  }

  bool Clear(const SecretKey& key) override {
    if (!ServiceReachable()) return true;
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "program", key.program.c_str(), "profile",
                               key.profile.c_str(), "name", key.name.c_str(), nullptr);
    const bool ok = error == nullptr;
    if (error) g_error_free(error);
    return ok;
  }
};

SecretStore* g_installed = nullptr;

}  // namespace

SecretStore& CurrentSecretStore() {
  static DesktopSecretStore desktop;
  return g_installed ? *g_installed : desktop;
}

void SetSecretStore(SecretStore* store) { g_installed = store; }

}  // namespace plat

#pragma once
// Secrets of the user (a stored password) kept by the desktop's Secret Service, never in a
// settings file. Each secret is found by the program, the profile it belongs to and a name. Where
// no Secret Service runs nothing is kept: a store fails and a lookup finds nothing. Tests install
// a store of their own.

#include <optional>
#include <string>
#include <string_view>

namespace plat {

struct SecretKey {
  std::string program;  // "kelda"
  std::string profile;  // the profile file the secret belongs to
  std::string name;     // "Mail Password"
};

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Empty when nothing is kept under the key or the store is unreachable.
  virtual std::optional<std::string> Lookup(const SecretKey& key) = 0;
  // False when the secret could not be kept.
  virtual bool Store(const SecretKey& key, std::string_view secret) = 0;
  // Forgetting what is not there succeeds.
  virtual bool Clear(const SecretKey& key) = 0;
};

// The desktop's Secret Service unless one is installed; SetSecretStore(nullptr) restores it.
SecretStore& CurrentSecretStore();
void SetSecretStore(SecretStore* store);

}  // namespace plat

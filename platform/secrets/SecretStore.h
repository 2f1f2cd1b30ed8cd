#pragma once
// Secrets of the user (a stored password) kept by the desktop's Secret Service, never in a
// settings file. Each secret is found by the program, the profile it belongs to and a name. Where
// no Secret Service runs nothing is kept: a store fails and a lookup finds nothing. Tests install
// a store of their own.

#include <chrono>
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

// The desktop's Secret Service unless one is installed; SetSecretStore(nullptr) restores it. Each
// of its calls waits at most kSecretCallLimit; a service that did not answer in time counts as
// absent from then on (nothing is kept, nothing found, nothing waits).
inline constexpr std::chrono::milliseconds kSecretCallLimit{2000};
SecretStore& CurrentSecretStore();
void SetSecretStore(SecretStore* store);

// A process that holds a secret in memory leaves no core dump (RLIMIT_CORE 0) from then on; false
// when the limit could not be set.
bool KeepNoCoreDumps();

}  // namespace plat

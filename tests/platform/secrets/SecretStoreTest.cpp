#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/secrets/SecretStore.h"

namespace {

// Where no Secret Service runs nothing is kept, and nothing waits for one to start.
TEST(SecretStoreTest, WithoutASessionBusNothingIsKept) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  plat::SecretStore& store = plat::CurrentSecretStore();
  const plat::SecretKey key{"kelda-test", "/tmp/none.ini", "Mail Password"};
  EXPECT_FALSE(store.Store(key, "pw"));
  EXPECT_FALSE(store.Lookup(key).has_value());
  EXPECT_TRUE(store.Clear(key));
  if (restore) setenv("DBUS_SESSION_BUS_ADDRESS", restore->c_str(), 1);
}

class OneSecret : public plat::SecretStore {
 public:
  std::optional<std::string> Lookup(const plat::SecretKey&) override { return "kept"; }
  bool Store(const plat::SecretKey&, std::string_view) override { return true; }
  bool Clear(const plat::SecretKey&) override { return true; }
};

TEST(SecretStoreTest, AnInstalledStoreIsUsedUntilRemoved) {
  OneSecret one;
  plat::SetSecretStore(&one);
  EXPECT_EQ(&plat::CurrentSecretStore(), &one);
  plat::SetSecretStore(nullptr);
  EXPECT_NE(&plat::CurrentSecretStore(), &one);
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

// A session bus that takes the connection and never answers: each call gives up after its limit,
// and once one has, the service counts as absent and nothing waits any more.
TEST(SecretStoreTest, ASilentBusIsWaitedForOnceAndBriefly) {
  char folder[] = "/tmp/kelda-silent-bus-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/bus";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  // Connections pile up in the backlog and are never read: the bus accepts, and says nothing.
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);

  plat::SecretStore& store = plat::CurrentSecretStore();
  const plat::SecretKey key{"kelda-test", "/tmp/none.ini", "Mail Password"};
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(store.Lookup(key).has_value());
  const auto first = std::chrono::steady_clock::now() - start;
  EXPECT_GE(first, plat::kSecretCallLimit - std::chrono::milliseconds(50));
  EXPECT_LT(first, plat::kSecretCallLimit + std::chrono::milliseconds(900));
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(store.Store(key, "pw"));
  EXPECT_TRUE(store.Clear(key));
  EXPECT_FALSE(store.Lookup(key).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  if (restore) setenv("DBUS_SESSION_BUS_ADDRESS", restore->c_str(), 1);
  else unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::close(listener);
  ::unlink(path.c_str());
  ::rmdir(folder);
}

TEST(SecretStoreTest, AHeldSecretLeavesNoCoreDump) {
  ASSERT_TRUE(plat::KeepNoCoreDumps());
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &limit), 0);
  EXPECT_EQ(limit.rlim_cur, 0u);
}

}  // namespace

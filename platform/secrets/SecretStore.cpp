#include "platform/secrets/SecretStore.h"

#include <libsecret/secret.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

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

// A session bus that accepts and never answers must not hold the start or the end of the program:
// once a call has run out of time, the service counts as absent for the rest of the process.
std::atomic<bool> g_unresponsive{false};

// Without a session bus libsecret would try to start one; a program run from a plain console
// has no Secret Service to talk to, so it keeps nothing.
bool ServiceReachable() {
  if (g_unresponsive) return false;
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus && *bus;
}

// Runs call(cancellable) on a thread of its own and waits for it at most kSecretCallLimit. A call
// that does not end in time is cancelled and left to end by itself (its thread owns what it
// uses); the caller gets `absent`, as if no service ran.
template <typename R, typename F>
R Bounded(F call, R absent) {
  struct State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    R result{};
    GCancellable* cancellable = g_cancellable_new();
    ~State() { g_object_unref(cancellable); }
  };
  auto state = std::make_shared<State>();
  std::thread worker([state, call = std::move(call)]() mutable {
    R result = call(state->cancellable);
    std::lock_guard lock(state->mutex);
    state->result = std::move(result);
    state->finished = true;
    state->done.notify_all();
  });
  std::unique_lock lock(state->mutex);
  if (state->done.wait_for(lock, kSecretCallLimit, [&] { return state->finished; })) {
    lock.unlock();
    worker.join();
    return std::move(state->result);
  }
  lock.unlock();
  g_unresponsive = true;
  g_cancellable_cancel(state->cancellable);
  worker.detach();
  return absent;
}

class DesktopSecretStore : public SecretStore {
 public:
  std::optional<std::string> Lookup(const SecretKey& key) override {
    if (!ServiceReachable()) return std::nullopt;
    return Bounded<std::optional<std::string>>(
        [key](GCancellable* cancellable) -> std::optional<std::string> {
          GError* error = nullptr;
          gchar* secret =
              secret_password_lookup_sync(Schema(), cancellable, &error, "program", key.program.c_str(), "profile",
                                          key.profile.c_str(), "name", key.name.c_str(), nullptr);
          if (error) g_error_free(error);
          if (!secret) return std::nullopt;
          std::string text(secret);
          secret_password_free(secret);
          return text;
        },
        std::nullopt);
  }

  bool Store(const SecretKey& key, std::string_view secret) override {
    if (!ServiceReachable()) return false;
    return Bounded<bool>(
        [key, text = std::string(secret)](GCancellable* cancellable) {
          const std::string label = key.program + ": " + key.name;
          GError* error = nullptr;
          const gboolean ok = secret_password_store_sync(
              Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), cancellable, &error, "program",
              key.program.c_str(), "profile", key.profile.c_str(), "name", key.name.c_str(), nullptr);
          if (error) g_error_free(error);
          return ok != FALSE;
        },
        false);
  }

  bool Clear(const SecretKey& key) override {
    if (!ServiceReachable()) return true;
    return Bounded<bool>(
        [key](GCancellable* cancellable) {
          GError* error = nullptr;
          secret_password_clear_sync(Schema(), cancellable, &error, "program", key.program.c_str(), "profile",
                                     key.profile.c_str(), "name", key.name.c_str(), nullptr);
          const bool ok = error == nullptr;
          if (error) g_error_free(error);
          return ok;
        },
        true);
  }
};

SecretStore* g_installed = nullptr;

}  // namespace

SecretStore& CurrentSecretStore() {
  static DesktopSecretStore desktop;
  return g_installed ? *g_installed : desktop;
}

void SetSecretStore(SecretStore* store) { g_installed = store; }

bool KeepNoCoreDumps() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_CORE, &limit) != 0) return false;
  if (limit.rlim_cur == 0) return true;
  limit.rlim_cur = 0;
  return ::setrlimit(RLIMIT_CORE, &limit) == 0;
}

}  // namespace plat

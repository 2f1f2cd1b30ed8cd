/*
 * Picks a per-user folder for private files: the runtime folder if it exists, otherwise the cache
 * folder, which is created when needed. An empty path means neither is usable.
 */
#include "scanner/LibraryFolders.h"

#include <cstdlib>
#include <system_error>

namespace nk {
namespace {

std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // A relative value counts as unset, since its meaning would change with the working directory.
  if (!value || value[0] != '/') return {};
  return value;
}

bool IsFolder(const std::filesystem::path& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

std::filesystem::path PrivateLogFolder() {
  std::filesystem::path runtime = FromEnvironment("XDG_RUNTIME_DIR");
  if (IsFolder(runtime)) return runtime;
  std::filesystem::path cache = FromEnvironment("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::filesystem::path home = FromEnvironment("HOME");
    if (!home.empty()) cache = home / ".cache";
  }
  if (cache.empty()) return {};
  std::error_code ec;
  // The error code is not examined; the IsFolder test below decides.
  std::filesystem::create_directories(cache, ec);
  return IsFolder(cache) ? cache : std::filesystem::path{};
}

}  // namespace nk

/*
 * Answers the runtime folder as it is given; the cache folder counts only when MakeFolders
 * succeeds on it.
 */
#include "scanner/transport/LibraryFolders.h"

#include "platform/core/KnownFolders.h"

namespace nk {

std::filesystem::path PrivateLogFolder() {
  std::filesystem::path runtime = plat::RuntimeFolder();
  if (!runtime.empty()) return runtime;
  std::filesystem::path cache = plat::CacheFolder();
  if (!cache.empty() && plat::MakeFolders(cache)) return cache;
  return {};
}

}  // namespace nk

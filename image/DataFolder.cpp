/*
 * Holds both paths in function-local statics, filled from the platform folders on first use. The
 * getters return references to them, so a later set also changes what earlier callers hold.
 */
#include "image/DataFolder.h"

#include "platform/core/KnownFolders.h"

namespace img {
namespace {

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string& Folder() {
  static std::string folder = WithSeparator(plat::AppDataFolder().string());
  return folder;
}

std::string& DocumentFolder() {
  static std::string folder = WithSeparator(plat::DocumentsFolder().string());
  return folder;
}

}  // namespace

const std::string& DataFolderPath() { return Folder(); }

void SetDataFolderPath(const std::string& folder) {
  // Emptiness is tested before WithSeparator, which would turn an empty path into the root "/".
  Folder() = WithSeparator(folder.empty() ? plat::AppDataFolder().string() : folder);
}

const std::string& DefaultDocumentFolderPath() { return DocumentFolder(); }

void SetDefaultDocumentFolderPath(const std::string& folder) {
  DocumentFolder() = WithSeparator(folder.empty() ? plat::DocumentsFolder().string() : folder);
}

}  // namespace img

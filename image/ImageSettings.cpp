/*
 * Holds the image options word and the work-file folder and prefix as process-wide state behind
 * static accessors, with no locking of its own. The two strings live inside functions, so each is
 * built on first use and can be reached even while other static objects are being initialised.
 */
#include "image/ImageSettings.h"

#include <cstring>

#include "platform/core/TempFile.h"

namespace img {

namespace {

int g_options = 0;
std::string& Folder() {
  static std::string folder;
  return folder;
}
std::string& Prefix() {
  static std::string prefix = "VEL";
  return prefix;
}

}  // namespace

int CImageSettings::GetOptions() { return g_options; }
void CImageSettings::SetOptions(int options) { g_options = options; }

// Each argument is judged on its own: a 300-byte folder given with a 2-byte prefix returns 0 yet
// still stores the prefix.
int CImageSettings::SetWorkFileLocation(const char* folder, const char* prefix) {
  int ok = 1;
  if (folder) {
    if (std::strlen(folder) <= kMaxFolderLength)
      Folder() = folder;
    else
      ok = 0;
  }
  if (prefix) {
    if (std::strlen(prefix) <= kMaxPrefixLength)
      Prefix() = prefix;
    else
      ok = 0;
  }
  return ok;
}

const std::string& CImageSettings::GetWorkFileFolder() { return Folder(); }
const std::string& CImageSettings::GetWorkFilePrefix() { return Prefix(); }

std::filesystem::path CImageSettings::WorkFileDirectory() {
  return Folder().empty() ? plat::TempFolder() : std::filesystem::path(Folder());
}

}  // namespace img

#include "platform/shell/FileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

namespace {

bool Fail(int err, std::string* error) {
  if (error) *error = std::strerror(err);
  return false;
}

}  // namespace

bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error) {
  if (from.empty() || to.empty()) return Fail(ENOENT, error);
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Fail(errno, error);
#endif
  // A file system without the flag: a hard link fails on an existing name, then the old name goes.
  if (::link(from.c_str(), to.c_str()) != 0) return Fail(errno, error);
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return Fail(err, error);
  }
  return true;
}

}  // namespace plat

#include "platform/InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/KnownFolders.h"

namespace plat {

InstanceLock::InstanceLock(std::string_view name, std::filesystem::path folder) {
  if (!IsValidName(name)) {
    error_ = EINVAL;
    return;
  }
  if (folder.empty()) folder = RuntimeFolder();
  if (folder.empty()) {
    error_ = ENOENT;
    return;
  }
  path_ = folder / (std::string(name) + ".lock");
}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::IsValidName(std::string_view name) {
  return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

int InstanceLock::OpenLockFile() {
  if (path_.empty()) return -1;
  // O_NOFOLLOW: a link planted under our name must not make us create or lock another file.
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) error_ = errno;
  return fd;
}

bool InstanceLock::TryAcquire() {
  if (fd_ >= 0) return true;
  int fd = OpenLockFile();
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error_ = (errno == EWOULDBLOCK) ? 0 : errno;
    ::close(fd);
    return false;
  }
  error_ = 0;
  fd_ = fd;
  return true;
}

bool InstanceLock::HeldByOther() {
  if (fd_ >= 0) return false;
  if (!TryAcquire()) return error_ == 0;
  Release();
  return false;
}

void InstanceLock::Release() {
  // The file stays: removing it would let a later locker lock a fresh file while an earlier one
  // still holds the old, unlinked one.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace plat

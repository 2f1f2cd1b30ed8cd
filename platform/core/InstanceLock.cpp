#include "platform/core/InstanceLock.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/KnownFolders.h"

namespace plat {

std::filesystem::path NamedRuntimeFile(std::string_view name, std::filesystem::path folder, std::string_view suffix,
                                       int& error) {
  if (!InstanceLock::IsValidName(name)) {
    error = EINVAL;
    return {};
  }
  if (folder.empty()) folder = RuntimeFolder();
  if (folder.empty()) {
    error = ENOENT;
    return {};
  }
  return folder / (std::string(name) + std::string(suffix));
}

InstanceLock::InstanceLock(std::string_view name, std::filesystem::path folder) {
  path_ = NamedRuntimeFile(name, std::move(folder), ".lock", error_);
}

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::IsValidName(std::string_view name) {
  return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

namespace {

// Open-file-description locks: like flock, two descriptions conflict even inside one process, and
// unlike flock they can be tested without being taken.
struct flock WholeFileWriteLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

}  // namespace

int InstanceLock::OpenLockFile(bool create) {
  if (path_.empty()) return -1;
  // O_NOFOLLOW: a link planted under our name must not make us create or lock another file.
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  int fd = ::open(path_.c_str(), flags, 0600);
  if (fd < 0) error_ = errno;
  return fd;
}

bool InstanceLock::TryAcquire() {
  if (fd_ >= 0) return true;
  int fd = OpenLockFile(true);
  if (fd < 0) return false;
  struct flock lock = WholeFileWriteLock();
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    error_ = (errno == EAGAIN || errno == EACCES) ? 0 : errno;
    ::close(fd);
    return false;
  }
  error_ = 0;
  fd_ = fd;
  return true;
}

bool InstanceLock::HeldByOther() {
  if (fd_ >= 0) return false;
  int fd = OpenLockFile(false);
  if (fd < 0) {
    // No lock file: nobody has ever held the lock there.
    if (error_ == ENOENT) error_ = 0;
    return false;
  }
  struct flock lock = WholeFileWriteLock();
  int rc = ::fcntl(fd, F_OFD_GETLK, &lock);
  error_ = rc == 0 ? 0 : errno;
  ::close(fd);
  return rc == 0 && lock.l_type != F_UNLCK;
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

/*
 * Marks the library in use by keeping a locked file open: Create takes the lock, and Close or the
 * destructor drops it with the descriptor, leaving the file itself behind.
 */
#include "scanner/LibraryMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "scanner/LibraryFolders.h"

namespace nk {
namespace {
constexpr char kLockName[] = "Veltrane NORVIK for Windows.lock";
}

CLibraryMutex::~CLibraryMutex() { Close(); }

bool CLibraryMutex::Create() {
  if (IsHeld()) return false;
  const auto folder = PrivateLogFolder();
  if (folder.empty()) return false;
  const int fd = ::open((folder / kLockName).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes a lock held elsewhere fail at once instead of blocking.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void CLibraryMutex::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace nk

#include "filters/common/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/AtomicFile.h"

namespace flt {
namespace {

mode_t CreationMode() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Umask:") {
      unsigned mask = 022;
      status >> std::oct >> mask;
      return static_cast<mode_t>(0666 & ~mask);
    }
  }
  return 0644;
}

}  // namespace

bool OutputFile::Create(const char* target) {
  Abandon();
  mode_t mode = CreationMode();
  // Through a symbolic link the file it names is replaced, and the link stays a link.
  const std::filesystem::path real = plat::ResolveLinkTarget(target);
  struct stat st;
  if (::stat(real.c_str(), &st) == 0) {
    // The old file must be a regular one that could be written over; a FIFO in its place is
    // refused at once, never opened and waited on.
    int probe = plat::OpenRegularFile(real, O_WRONLY);
    if (probe < 0) return false;
    ::close(probe);
    mode = st.st_mode & 07777;
  }
  std::filesystem::path dir = real.parent_path();
  if (dir.empty()) dir = ".";
  if (!temp_.Create(dir, "VEL", ".tmp")) return false;
  int fd = ::fcntl(temp_.Fd(), F_DUPFD_CLOEXEC, 0);
  temp_.Close();
  if (fd < 0 || ::fchmod(fd, mode) != 0) {
    if (fd >= 0) ::close(fd);
    temp_.Remove();
    return false;
  }
  file_ = File(fd);
  target_ = real.string();
  return true;
}

bool OutputFile::Commit() {
  if (!file_.IsOpen()) return false;
  bool ok = ::fsync(file_.Fd()) == 0;
  file_.Close();
  if (ok && std::rename(temp_.Path().c_str(), target_.c_str()) == 0) {
    temp_.Keep();
    return true;
  }
  temp_.Remove();
  return false;
}

void OutputFile::Abandon() {
  file_.Close();
  temp_.Remove();
}

}  // namespace flt

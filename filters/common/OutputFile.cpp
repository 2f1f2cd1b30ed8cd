#include "filters/common/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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
  struct stat st;
  if (::stat(target, &st) == 0) {
    // The old file must be one that could be written over.
    int probe = ::open(target, O_WRONLY | O_CLOEXEC);
    if (probe < 0) return false;
    ::close(probe);
    if (!S_ISREG(st.st_mode)) return false;
    mode = st.st_mode & 07777;
  }
  std::filesystem::path dir = std::filesystem::path(target).parent_path();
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
  target_ = target;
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

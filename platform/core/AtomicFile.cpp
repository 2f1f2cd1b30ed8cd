/*
 * Replaces files through one temporary file that Open, Write and Commit share, and reads files
 * whole. Open creates it and sets its mode, Write appends to it, and Commit syncs, closes and
 * renames it, in that order. A failed write is remembered, so a later Commit refuses. Reading goes
 * through OpenRegularFile, which checks the file type both before and after opening.
 */
#include "platform/core/AtomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace plat {
namespace {

// The umask cannot be read without changing it, except through /proc; 022 is the usual one.
mode_t CurrentUmask() {
  FILE* f = std::fopen("/proc/self/status", "re");
  if (!f) return 022;
  char line[256];
  mode_t mask = 022;
  while (std::fgets(line, sizeof line, f)) {
    unsigned value = 0;
    // %o reads the digits as octal, so "Umask: 0022" gives 022. If no line matches, the default
    // above stands.
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<mode_t>(value & 0777);
      break;
    }
  }
  std::fclose(f);
  return mask;
}

// The temporary file's name: the target's, cut so that the decorations still fit in a name.
std::string TempPrefix(const std::filesystem::path& target) {
  constexpr std::size_t kMaxStem = 64;
  std::string name = target.filename().string();
  if (name.size() > kMaxStem) {
    // name[cut] is the first byte dropped; while it continues a character, the cut moves back. A
    // three-byte character at bytes 62 to 64 moves the cut from 64 to 62.
    std::size_t cut = kMaxStem;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    name.resize(cut);
  }
  return "." + name + ".";
}

// Syncing the file covers its contents, not its entry in the folder; this makes the rename itself
// last through a crash.
void SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is already done; a folder that cannot be synced leaves nothing to undo.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

std::filesystem::path ResolveLinkTarget(const std::filesystem::path& target) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(target, ec)) return target;
  // An error in either call falls back to the path as given.
  std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
  return ec ? target : resolved;
}

int OpenRegularFile(const std::filesystem::path& path, int flags, mode_t mode) {
  struct stat st {};
  // A failed stat is no refusal: the file may not exist yet, and the flags may ask to create it.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  // The type may still change between the look and the open: the open itself must not wait.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  // Checks the opened descriptor itself, which catches a file swapped in after the first look.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool AtomicFile::Open(const std::filesystem::path& target, mode_t newMode) {
  // The object can be reused: what an earlier round left is dropped and its failure forgotten.
  Abandon();
  failed_ = false;
  // Resolved before the folder is taken, because the temporary file must lie beside the real file:
  // rename does not work across file systems.
  target_ = ResolveLinkTarget(target);
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  if (!temp_.Create(folder, TempPrefix(target_), ".tmp")) return false;

  struct stat old {};
  // fchmod ignores the umask, so it is taken off by hand: 0666 with umask 022 gives 0644. An
  // existing file's mode is copied with its set-id and sticky bits.
  mode_t mode = (::stat(target_.c_str(), &old) == 0) ? (old.st_mode & 07777) : (newMode & ~CurrentUmask());
  if (::fchmod(temp_.Fd(), mode) != 0) {
    Abandon();
    return false;
  }
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (!temp_.IsOpen() || failed_) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(temp_.Fd(), p, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes written also counts as failure; otherwise the loop might never end.
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFile::Commit() {
  if (!temp_.IsOpen() || failed_) {
    Abandon();
    return false;
  }
  // The sync must come before the rename, or a crash could leave the target's name on incomplete
  // contents.
  if (::fsync(temp_.Fd()) != 0) {
    Abandon();
    return false;
  }
  temp_.Close();
  if (::rename(temp_.Path().c_str(), target_.c_str()) != 0) {
    Abandon();
    return false;
  }
  temp_.Keep();
  SyncFolder(target_.parent_path());
  return true;
}

void AtomicFile::Abandon() { temp_.Remove(); }

ReadStatus ReadFileContents(const std::filesystem::path& path, std::string& bytes) {
  bytes.clear();
  // A FIFO in the file's place is refused instead of waited on.
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kMissing : ReadStatus::kFailed;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return ReadStatus::kFailed;
  }
  // The size is only a hint for the allocation. The loop reads to the real end, so a file that
  // grows meanwhile is still read on.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      // A failed read hands back no partial contents.
      bytes.clear();
      return ReadStatus::kFailed;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadStatus::kOk;
}

bool ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes) {
  AtomicFile file;
  // The first failing step stops the chain, and the destructor then drops the new contents.
  return file.Open(target) && file.Write(bytes) && file.Commit();
}

}  // namespace plat

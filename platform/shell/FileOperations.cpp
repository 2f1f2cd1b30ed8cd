/*
 * Copies, moves and trashes lists of files one at a time, with FileOperationPrompts deciding on
 * replacing, stopping and deleting for good. A file that fails is reported and the loop goes on,
 * so the result is Failed if at least one file failed, while Stopped leaves the files already
 * handled as they are. Transfer serves both copying and moving: it renames within one file system
 * and otherwise copies through a temporary file. DeleteToTrash writes a record for each file
 * before moving it, and asks before unlinking what the trash cannot take. RenameNoReplace
 * underlies both paths wherever an existing name must survive.
 */
#include "platform/shell/FileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

namespace {

// Returns false so that callers can fail in one statement; `error` may be null.
bool Fail(int err, std::string* error) {
  if (error) *error = std::strerror(err);
  return false;
}

// "/a/b.txt" gives "b.txt"; a path that ends in '/' gives an empty name.
std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

// One write may take only part of the data, so this goes on from where it stopped. On false, errno
// is that of the failed write.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies `from` to a temporary file beside `to`, with the source's mode and times, and gives it
// the target's name: replacing an existing file only when `replace`. Nothing is left on failure.
bool CopyOneFile(const std::string& from, const std::string& to, bool replace, std::string* error) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(errno, error);
  struct stat st {};
  const bool statted = ::fstat(in, &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    // errno is saved before close, which may overwrite it. Whatever is not a regular file is
    // reported as EISDIR.
    const int err = statted ? EISDIR : errno;
    ::close(in);
    return Fail(err, error);
  }
  const size_t slash = to.find_last_of('/');
  // The temporary file goes in the target's own folder because rename works only within one file
  // system: "docs/a.txt" is built as "docs/.copying.XXXXXX", whose X's mkostemp replaces in place.
  std::string temp = (slash == std::string::npos ? std::string() : to.substr(0, slash + 1)) + ".copying.XXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return Fail(err, error);
  }
  // Holds the first error; once it is set, the later steps are skipped and the temporary file is
  // removed.
  int err = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
      err = errno;
      break;
    }
  }
  // The times are set after the last write, which would otherwise change the modification time
  // again. The mode has to be set because mkostemp creates the file as 0600.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (err == 0 && ::fchmod(out, st.st_mode & 07777) != 0) err = errno;
  if (err == 0 && ::futimens(out, times) != 0) err = errno;
  // Some file systems report a failed write only at close, so its result counts before the target
  // is touched.
  if (::close(out) != 0 && err == 0) err = errno;
  ::close(in);
  if (err == 0) {
    // rename swaps the new file in as one step, so the target name holds either the old content or
    // the complete new one.
    if (replace) {
      if (::rename(temp.c_str(), to.c_str()) != 0) err = errno;
    } else if (!RenameNoReplace(temp, to, error)) {
      ::unlink(temp.c_str());
      return false;
    }
  }
  if (err != 0) {
    ::unlink(temp.c_str());
    return Fail(err, error);
  }
  return true;
}

enum class Kind { Copy, Move };

FileOperationResult Transfer(Kind kind, const std::vector<std::string>& files, const std::string& folder,
                             FileOperationPrompts& prompts) {
  struct stat dirStat {};
  // The folder's device number is also used below to choose between renaming and copying.
  const bool statted = ::stat(folder.c_str(), &dirStat) == 0;
  if (!statted || !S_ISDIR(dirStat.st_mode)) {
    prompts.Failed(folder, std::strerror(statted ? ENOTDIR : errno));
    return FileOperationResult::Failed;
  }
  bool failed = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& from = files[i];
    if (!prompts.Progress(i, files.size(), from)) return FileOperationResult::Stopped;
    const std::string to = Join(folder, NameOf(from));
    struct stat src {};
    if (::stat(from.c_str(), &src) != 0) {
      prompts.Failed(from, std::strerror(errno));
      failed = true;
      continue;
    }
    struct stat dst {};
    bool replace = false;
    // lstat does not follow links, so a dangling link at the target still counts as an existing
    // name and leads to the question.
    if (::lstat(to.c_str(), &dst) == 0) {
      if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) continue;  // a file onto itself
      const FileOperationPrompts::Reply reply = prompts.AskReplace(to);
      if (reply == FileOperationPrompts::Reply::Cancel) return FileOperationResult::Stopped;
      if (reply == FileOperationPrompts::Reply::No) continue;
      replace = true;
    }
    std::string error;
    bool ok = false;
    // A rename cannot cross file systems, so a move to another device becomes a copy followed by
    // removal of the source.
    if (kind == Kind::Move && src.st_dev == dirStat.st_dev) {
      if (replace) {
        ok = ::rename(from.c_str(), to.c_str()) == 0;
        if (!ok) error = std::strerror(errno);
      } else {
        ok = RenameNoReplace(from, to, &error);
      }
    } else {
      ok = CopyOneFile(from, to, replace, &error);
      // The source goes only once the copy has its final name. If it cannot be removed, both files
      // remain and the move is reported as failed.
      if (ok && kind == Kind::Move && ::unlink(from.c_str()) != 0) {
        ok = false;
        error = std::strerror(errno);
      }
    }
    if (!ok) {
      prompts.Failed(from, error);
      failed = true;
    }
  }
  return failed ? FileOperationResult::Failed : FileOperationResult::Done;
}

bool MakeFolders(const std::string& path) {
  // Each '/' and the end of the path close one prefix: "/a/b" makes "/a" and then "/a/b". Starting
  // at 1 skips the leading slash.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST above may also mean a plain file of that name, so the last word is whether the whole
  // path is a folder.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path as the trash record holds it: bytes outside the unreserved set as %XX, '/' kept.
std::string EscapePath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps the index into the digits from going negative for bytes above 127. A
  // space (0x20) becomes "%20", with 2 from the high half and 0 from the low one.
  for (const unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("-_.~/", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  // With a null buffer getcwd allocates the result, which is freed below. If it fails, the path
  // comes back relative as it was.
  char* cwd = ::getcwd(nullptr, 0);
  const std::string folder = cwd ? cwd : "";
  ::free(cwd);
  return Join(folder, path);
}

// Moves one file into the trash: false with errno when the trash cannot take it.
bool TrashOne(const std::string& trash, const std::string& path, int& err) {
  const std::string name = NameOf(path);
  char date[32];
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  ::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string record = "[Trash Info]\nPath=" + EscapePath(AbsolutePath(path)) + "\nDeletionDate=" + date + "\n";
  // The first entry takes the plain name, the next ones "a.txt.2", "a.txt.3" and so on.
  for (int n = 1; n < 10000; ++n) {
    const std::string entry = n == 1 ? name : name + "." + std::to_string(n);
    const std::string info = trash + "/info/" + entry + ".trashinfo";
    // O_EXCL lets only one process create the record, which reserves the entry name before the
    // file itself moves.
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      err = errno;
      return false;
    }
    const bool written = WriteAll(fd, record.data(), record.size());
    err = errno;
    if (::close(fd) != 0 || !written) {
      ::unlink(info.c_str());
      return false;
    }
    std::string error;
    // Cleared so that a value left from an earlier call is not taken for the rename's error.
    errno = 0;
    if (RenameNoReplace(path, trash + "/files/" + entry, &error)) return true;
    err = errno != 0 ? errno : EIO;
    ::unlink(info.c_str());
    // The name was free among the records but taken among the files, so the record is withdrawn
    // and the next number is tried.
    if (err == EEXIST) continue;
    return false;
  }
  err = EEXIST;
  return false;
}

}  // namespace

bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error) {
  if (from.empty() || to.empty()) return Fail(ENOENT, error);
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only errors that mean the flag is not supported lead to the hard link; others, such as EEXIST
  // or EXDEV, are final.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return Fail(errno, error);
#endif
  // A file system without the flag: a hard link fails on an existing name, then the old name goes.
  if (::link(from.c_str(), to.c_str()) != 0) return Fail(errno, error);
  if (::unlink(from.c_str()) != 0) {
    // The new name is taken back so that the file keeps only its old one. errno is restored after
    // that unlink because TrashOne reads it.
    const int err = errno;
    ::unlink(to.c_str());
    errno = err;
    return Fail(err, error);
  }
  return true;
}

FileOperationResult CopyFiles(const std::vector<std::string>& files, const std::string& folder,
                              FileOperationPrompts& prompts) {
  return Transfer(Kind::Copy, files, folder, prompts);
}

FileOperationResult MoveFiles(const std::vector<std::string>& files, const std::string& folder,
                              FileOperationPrompts& prompts) {
  return Transfer(Kind::Move, files, folder, prompts);
}

std::string UserTrashFolder() {
  const char* data = ::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored in favour of the folder under HOME.
  if (data && data[0] == '/') return Join(data, "Trash");
  const char* home = ::getenv("HOME");
  return Join(home ? home : "", ".local/share/Trash");
}

FileOperationResult DeleteToTrash(const std::vector<std::string>& files, FileOperationPrompts& prompts) {
  // An empty list returns Stopped without asking the user.
  if (files.empty() || !prompts.ConfirmDelete(files.size())) return FileOperationResult::Stopped;
  const std::string trash = UserTrashFolder();
  const bool haveTrash = MakeFolders(trash + "/files") && MakeFolders(trash + "/info");
  struct stat trashStat {};
  if (haveTrash) ::stat(trash.c_str(), &trashStat);
  bool failed = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    if (!prompts.Progress(i, files.size(), path)) return FileOperationResult::Stopped;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      prompts.Failed(path, std::strerror(errno));
      failed = true;
      continue;
    }
    // Starts as EXDEV so that a file never offered to the trash, because there is none or it lies
    // on another device, goes on to the question below.
    int err = EXDEV;
    if (haveTrash && st.st_dev == trashStat.st_dev && TrashOne(trash, path, err)) continue;
    // These four errors mean the trash cannot take this file, so deleting for good is offered.
    // With others, such as a full disk, the file stays where it is and is reported.
    if (err != EXDEV && err != EACCES && err != EPERM && err != EROFS && haveTrash) {
      prompts.Failed(path, std::strerror(err));
      failed = true;
      continue;
    }
    // Another file system (or no trash at all): only for good, and only when the user says so.
    if (!prompts.AskDeleteForGood(path)) continue;
    // Reached only after a yes; a no leaves the file in place and does not count as a failure.
    if (::unlink(path.c_str()) != 0) {
      prompts.Failed(path, std::strerror(errno));
      failed = true;
    }
  }
  return failed ? FileOperationResult::Failed : FileOperationResult::Done;
}

}  // namespace plat

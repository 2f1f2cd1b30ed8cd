#pragma once
// A named lock between processes: an advisory lock (an open-file-description lock) on the file
// <name>.lock in the runtime folder. It stands for a named mutex: the single-instance check of a program, and the "device in
// use" test of the scanner library. Two lock objects conflict even inside one process.

#include <filesystem>
#include <string>
#include <string_view>

namespace plat {

// The file <name><suffix> in `folder` (RuntimeFolder() when empty): what a named lock or channel
// uses. Empty, with the errno in `error`, when the name is refused (EINVAL) or there is no folder.
std::filesystem::path NamedRuntimeFile(std::string_view name, std::filesystem::path folder, std::string_view suffix,
                                       int& error);

class InstanceLock {
 public:
  // An empty folder means RuntimeFolder().
  explicit InstanceLock(std::string_view name, std::filesystem::path folder = {});
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when the name is usable as a file name: not empty, no '/', not "." or "..", no NUL.
  static bool IsValidName(std::string_view name);

  // Takes the lock without waiting. True when this object holds it afterwards; false when another
  // process or lock object holds it (Error() == 0) or the lock file cannot be opened (Error() is
  // the errno, EINVAL for a refused name).
  bool TryAcquire();
  // Whether someone else holds the lock now, tested without taking it; an object that holds the
  // lock itself answers false. False as well when the lock file cannot be read (see Error()).
  bool HeldByOther();
  void Release();

  bool IsHeld() const { return fd_ >= 0; }
  int Error() const { return error_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  int OpenLockFile(bool create);

  std::filesystem::path path_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace plat

#pragma once
// The named mutex that marks the library in use: an advisory lock on a file in the per-user
// runtime folder. Only its prior existence is tested, so a second process is refused at once.

namespace nk {

class CLibraryMutex {
 public:
  CLibraryMutex() = default;
  ~CLibraryMutex();
  CLibraryMutex(const CLibraryMutex&) = delete;
  CLibraryMutex& operator=(const CLibraryMutex&) = delete;

  // False when another holder has it (the library is in use elsewhere) or it cannot be made.
  bool Create();
  void Close();
  bool IsHeld() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace nk

#pragma once
// The named mutex that marks the library in use, "Veltrane NORVIK for Windows": an advisory lock
// on a file in the per-user runtime folder. Only its prior existence is tested, so a second
// process is refused at once instead of waiting.

#include <memory>

namespace plat {
class InstanceLock;
}

namespace nk {

class CLibraryMutex {
 public:
  CLibraryMutex();
  ~CLibraryMutex();
  CLibraryMutex(const CLibraryMutex&) = delete;
  CLibraryMutex& operator=(const CLibraryMutex&) = delete;

  // False when another holder has it (the library is in use elsewhere) or it cannot be made.
  bool Create();
  void Close();
  bool IsHeld() const;

 private:
  std::unique_ptr<plat::InstanceLock> lock_;
};

}  // namespace nk

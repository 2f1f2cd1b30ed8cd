#include "scanner/session/LibraryMutex.h"

#include "platform/core/InstanceLock.h"

namespace nk {
namespace {
constexpr char kMutexName[] = "Veltrane NORVIK for Windows";
}

CLibraryMutex::CLibraryMutex() = default;
CLibraryMutex::~CLibraryMutex() = default;

bool CLibraryMutex::Create() {
  if (IsHeld()) return false;
  // The runtime folder is looked up at each creation, never kept from an earlier one.
  auto lock = std::make_unique<plat::InstanceLock>(kMutexName);
  if (!lock->TryAcquire()) return false;
  lock_ = std::move(lock);
  return true;
}

void CLibraryMutex::Close() { lock_.reset(); }

bool CLibraryMutex::IsHeld() const { return lock_ && lock_->IsHeld(); }

}  // namespace nk

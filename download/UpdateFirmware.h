#pragma once
// The body of the library's one export: the argument checks, the lock that keeps a second run
// out, and the modal download dialog. The export installs the library's prompter first; tests
// call this with theirs.

namespace dl {

// The instance lock's name: one run per user, across processes.
inline constexpr const char* kInstanceLockName = "download";

void RunUpdateFirmware(int nModel, int nScsiId);

}  // namespace dl

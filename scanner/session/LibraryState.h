#pragma once
// The process-wide state of the library: one copy, zeroed when the library is loaded.

#include <cstdint>
#include <memory>

#include "scanner/session/LibraryMutex.h"

namespace nk {

class CScanner;

// Bit 0 of the flags word: the Still Image transport speaks the scanner's raw protocol itself
// instead of handing the command record to the driver. Windows set it for 32-bit processes on a
// 64-bit system; here only the tests set it, to run that path.
constexpr uint32_t kFlagRawProtocol = 0x1;

struct LibraryState {
  int16_t selectedInterface = 0;
  int32_t loggingMode = 0;
  CLibraryMutex openMarker;          // held while a scanner is open and during an enumeration
  std::unique_ptr<CScanner> session;
  uint32_t flags = 0;
  char sharingServer[260] = {};
  char sharingClient[64] = {};
  char vendor[9] = {};
  char model[17] = {};
};

LibraryState& Library();

inline bool UseRawProtocol() { return (Library().flags & kFlagRawProtocol) != 0; }
void SetRawProtocolForTests(bool on);

}  // namespace nk

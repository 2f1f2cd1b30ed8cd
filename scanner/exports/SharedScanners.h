#pragma once
// The shared scanners that the network scanner-sharing package reports, for NKEnumScannerEx.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Types.h"
#include "scanner/include/norvik32.h"

namespace nk {

constexpr size_t kSharedEntriesAt = 11;
constexpr size_t kSharedEntryBytes = 304;
constexpr size_t kMaxSharedScanners = 256;
constexpr size_t kSharedTextSlot = 128;

struct SharedScannerTables {
  NKEnumRecordEx records[kMaxSharedScanners];
  char names[kMaxSharedScanners][kSharedTextSlot];
  char texts[kMaxSharedScanners][kSharedTextSlot];
};

// Keeps the maker's scanners among `count` entries of the package's data and returns how many it
// kept. Entries past the end of the data, names longer than their slot and scanners beyond the
// table's room are cut, never written past.
size_t CollectSharedScanners(std::span<const BYTE> data, uint32_t count, SharedScannerTables& tables);

// The package's device information. The package has no form on this platform: always false.
bool QuerySharingPackage(std::vector<BYTE>* data, uint32_t* count);

}  // namespace nk

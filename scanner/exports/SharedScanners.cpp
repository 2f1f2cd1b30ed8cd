/*
 * Filters the raw entry block of the sharing package into fixed tables of records and texts. Each
 * entry is checked for the hidden flag and the maker before its texts are copied, and the records
 * then point into those same tables. The tables therefore have to outlive every use of the
 * records.
 */
#include "scanner/exports/SharedScanners.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace nk {
namespace {

constexpr size_t kNameLengthAt = 0;
constexpr size_t kNameAt = 1;
constexpr size_t kValueAt = 65;
constexpr size_t kFlagsAt = 78;
constexpr size_t kMakerAt = 221;
constexpr size_t kModelTextAt = 253;
constexpr BYTE kHiddenFlag = 0x10;
constexpr char kMaker[] = "VELTRANE";

// A text of at most `limit` bytes (fewer at a NUL) into a slot, terminated.
void CopyIntoSlot(char* slot, const BYTE* text, size_t limit) {
  size_t n = std::min(limit, kSharedTextSlot - 1);
  n = strnlen(reinterpret_cast<const char*>(text), n);
  std::memcpy(slot, text, n);
  slot[n] = '\0';
}

}  // namespace

size_t CollectSharedScanners(std::span<const BYTE> data, uint32_t count, SharedScannerTables& tables) {
  if (data.size() < kSharedEntriesAt) return 0;
  // Only whole entries count: 700 bytes hold (700 - 11) / 304 = 2, even if the caller's count says
  // 5.
  const size_t available = (data.size() - kSharedEntriesAt) / kSharedEntryBytes;
  const size_t entries = std::min<size_t>(count, available);
  size_t kept = 0;
  for (size_t i = 0; i < entries && kept < kMaxSharedScanners; ++i) {
    const BYTE* entry = data.data() + kSharedEntriesAt + i * kSharedEntryBytes;
    if ((entry[kFlagsAt] & kHiddenFlag) != 0) continue;
    if (strncasecmp(reinterpret_cast<const char*>(entry + kMakerAt), kMaker, sizeof kMaker - 1) != 0) continue;
    // The length byte can claim up to 255, but the name field ends at 65, which leaves 64 bytes.
    CopyIntoSlot(tables.names[kept], entry + kNameAt, std::min<size_t>(entry[kNameLengthAt], kValueAt - kNameAt));
    CopyIntoSlot(tables.texts[kept], entry + kModelTextAt, kSharedEntryBytes - kModelTextAt);
    uint32_t value = 0;
    // Offset 65 need not be aligned for a uint32_t, hence the copy.
    std::memcpy(&value, entry + kValueAt, sizeof value);
    tables.records[kept] = NKEnumRecordEx{tables.names[kept], tables.texts[kept], value, entry[kFlagsAt]};
    ++kept;
  }
  return kept;
}

bool QuerySharingPackage(std::vector<BYTE>* data, uint32_t* count) {
  if (data) data->clear();
  if (count) *count = 0;
  return false;
}

}  // namespace nk

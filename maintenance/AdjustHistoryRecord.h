#pragma once
// The adjustment-history record that the maintenance dialogs, the firmware download library and
// the calibration program write into the scanner as a unique-information record of kinds 17, 18
// and 19, and that the scanner information dialog lists. 128 bytes; its integers little-endian
// on every host, since the scanner keeps the bytes as they came.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Types.h"

namespace maint {

constexpr int16_t kHistoryCalibration = 17;
constexpr int16_t kHistoryStitch = 18;
constexpr int16_t kHistoryFirmwareUpdate = 19;
constexpr int32_t kHistoryNoRecord = -1;

#pragma pack(push, 1)
struct AdjustHistoryRecord {
  BYTE reserved[2];
  BYTE kind[2];
  BYTE result[4];
  char timeStamp[32];  // NUL-terminated, zero after it
  BYTE reserved2[88];

  uint16_t Kind() const;
  void SetKind(uint16_t value);
  int32_t Result() const;
  void SetResult(int32_t value);
  // The stamp up to its terminator, never past the field.
  std::string Stamp() const;
};
#pragma pack(pop)
static_assert(sizeof(AdjustHistoryRecord) == 128, "AdjustHistoryRecord is 128 bytes");

// The unique-information calls of the scanner library, as the caller passes them in
// (AdjustSetScannerUniqueInfo, AdjustGetScannerUniqueInfo).
using UniqueInfoWriter = int32_t (*)(int16_t kind, const void* data, uint16_t bytes);
using UniqueInfoReader = int32_t (*)(int16_t kind, void* buffer, uint16_t bytes);

// A zeroed record of the kind with the result of the adjustment that has just run and the stamp
// of now.
AdjustHistoryRecord MakeHistoryRecord(int16_t kind, int32_t result);

// Writes that record into the scanner; -> what the write returned (the writers ignore it).
int32_t WriteHistoryRecord(int16_t kind, int32_t result, UniqueInfoWriter write);

// The record of a kind as the scanner holds it; empty when the read fails.
std::optional<AdjustHistoryRecord> ReadHistoryRecord(int16_t kind, UniqueInfoReader read);

// A row of the history list: the item's name and the texts of the result and date columns.
struct HistoryRow {
  std::string item;
  std::string result;
  std::string date;
};
// The row of the record read for `kind` (17, 18 or 19).
HistoryRow HistoryRowOf(int16_t kind, const AdjustHistoryRecord& record);

}  // namespace maint

/*
 * Turns the outcome of an adjustment into a 128-byte record and a record back into list texts.
 * Writing goes through MakeHistoryRecord, which zeroes, fills and stamps the record before the
 * caller's function sends it. Reading fills a record through the caller's other function, and
 * HistoryRowOf then words it. The integers pass only through the little-endian accessors, because
 * their fields are plain byte arrays.
 */
#include "maintenance/AdjustHistoryRecord.h"

#include <cstring>

#include "maintenance/VlxDateTime.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Format.h"

namespace maint {

uint16_t AdjustHistoryRecord::Kind() const { return plat::ReadLE16(kind); }
void AdjustHistoryRecord::SetKind(uint16_t value) { plat::WriteLE16(kind, value); }
int32_t AdjustHistoryRecord::Result() const { return static_cast<int32_t>(plat::ReadLE32(result)); }
void AdjustHistoryRecord::SetResult(int32_t value) { plat::WriteLE32(result, static_cast<uint32_t>(value)); }

std::string AdjustHistoryRecord::Stamp() const {
  // A stamp that fills all 32 bytes has no terminator; the search then returns null and the whole
  // field is taken.
  const void* end = std::memchr(timeStamp, 0, sizeof timeStamp);
  const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - timeStamp) : sizeof timeStamp;
  return std::string(timeStamp, length);
}

AdjustHistoryRecord MakeHistoryRecord(int16_t kind, int32_t result) {
  AdjustHistoryRecord record;
  // Clearing everything first keeps stray memory out of the reserved bytes that go to the scanner.
  std::memset(&record, 0, sizeof record);
  record.SetKind(static_cast<uint16_t>(kind));
  record.SetResult(result);
  CVlxDateTime().Format(record.timeStamp, sizeof record.timeStamp);
  return record;
}

int32_t WriteHistoryRecord(int16_t kind, int32_t result, UniqueInfoWriter write) {
  // Without a writer the result is -1 and no record is built.
  if (!write) return -1;
  const AdjustHistoryRecord record = MakeHistoryRecord(kind, result);
  return write(kind, &record, sizeof record);
}

std::optional<AdjustHistoryRecord> ReadHistoryRecord(int16_t kind, UniqueInfoReader read) {
  if (!read) return std::nullopt;
  AdjustHistoryRecord record;
  std::memset(&record, 0, sizeof record);
  if (read(kind, &record, sizeof record) != 0) return std::nullopt;
  return record;
}

HistoryRow HistoryRowOf(int16_t kind, const AdjustHistoryRecord& record) {
  HistoryRow row;
  switch (kind) {
    case kHistoryCalibration: row.item = "Calibration"; break;
    case kHistoryStitch: row.item = "Stitch"; break;
    case kHistoryFirmwareUpdate: row.item = "Firmware Update"; break;
    default: break;
  }
  // The kind inside the record must match the one asked for. A zeroed record reads as kind 0 and
  // so ends here as invalid, before the firmware rule below can replace its text.
  if (record.Kind() != static_cast<uint16_t>(kind)) {
    row.result = row.date = "(Invalid Data)";
    return row;
  }
  const int32_t result = record.Result();
  if (result == 0) {
    row.result = "Success";
    row.date = record.Stamp();
  } else if (result == kHistoryNoRecord) {
    row.result = row.date = "(No Record)";
  } else {
    row.result = plat::Format("Failure (ErrorCode = %d)", result);
    row.date = record.Stamp();
  }
  // A firmware update reports no result of its own: the record only dates it.
  if (kind == kHistoryFirmwareUpdate) row.result = "-----";
  return row;
}

}  // namespace maint

#pragma once
// The adjustment-data backup file without windows: a 256-byte header (seven big-endian 32-bit
// fields, then reserved bytes kept as received) followed by the data. The fields are read into a
// host-order copy; the stored bytes are never altered. Also the scanner ID of user-memory page 3
// and the serial number of unique record 0 as the dialogs show and parse them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Clock.h"

namespace maint {

inline constexpr size_t kAdjustmentHeaderBytes = 256;
// "VLX " read as a big-endian field.
inline constexpr uint32_t kAdjustmentSignature = 0x564C5820;

struct AdjustmentHeader {
  uint32_t signature = 0;
  uint32_t headerVersion = 0;
  uint32_t dataSize = 0;
  uint32_t blockSize = 0;
  uint32_t dataType = 0;
  uint32_t formatVersion = 0;
  uint32_t dataVersion = 0;
};

// The host-order copy of the first seven fields of `header` (256 bytes).
AdjustmentHeader ReadAdjustmentHeader(const uint8_t* header);
// ceil(data size / block size); 0 for a block size of 0.
uint32_t AdjustmentBlockCount(const AdjustmentHeader& h);
// A restore file: the signature, a block size other than 0 and a whole length of exactly
// data size + 256 (compared in 64 bits).
bool IsValidAdjustmentImage(const uint8_t* image, uint64_t length);

// The name part and extension of a kind: 1 HARDWARE_LUT/LUT, 2 MECHANICAL_INFO/MEC,
// 3 CALIBRATION/CAL, others UNKNOWN/DAT.
const char* AdjustmentKindName(uint16_t kind);
const char* AdjustmentKindExtension(uint16_t kind);
// "<name>_YYYYMMDD_HHMMSS.<ext>".
std::string AdjustmentFileName(uint16_t kind, const plat::LocalTime& t);

// The header lines of the communication log ("\r\n" each).
std::string AdjustmentHeaderLog(const AdjustmentHeader& h);
// The data sample: title, column line and the first min(size, 96) bytes, 16 a row.
std::string AdjustmentDataDump(const uint8_t* data, uint32_t size);

// The scanner ID: bytes 3..7 of the 8-byte page as ten upper-case hexadecimal digits.
std::string ScannerIdText(const uint8_t page[8]);
// Exactly ten characters 0-9 or A-F into a zeroed page (bytes 3..7); false otherwise.
bool ParseScannerId(const std::string& text, uint8_t page[8]);
// The serial number: the leading ASCII digits of the 8 bytes.
std::string SerialNumberText(const uint8_t serial[8]);
// Exactly eight digits 0-9 into `serial`; false otherwise.
bool ParseSerialNumber(const std::string& text, uint8_t serial[8]);

}  // namespace maint

#pragma once
// The readers of the older partner family's text-diagnostics replies and of the adjustment-data
// header: outside data, read only within the bytes received.

#include <cstdint>
#include <string>

#include "platform/core/Types.h"

namespace nk {

constexpr int32_t kDiagnosticReplyBytes = 128;
constexpr int32_t kAdjustmentHeaderBytes = 256;

// The answer of a reply's state byte: 2 error, 3, 4 still running, 5 done, 1, or 0 no answer yet.
int32_t DiagnosticAnswer(BYTE state);
// The text of a reply: from byte 5 to the first carriage return, never past the bytes received.
std::string DiagnosticReplyText(const BYTE* reply, int32_t received);
// The motor speed test's number: after the second blank at or after byte 9, up to the next blank
// or the reply's length byte (never past the bytes received). False when the reply has none.
bool ParseMotorSpeed(const BYTE* reply, int32_t received, int16_t* speed);
// The sensor byte of the sensor query (two hexadecimal digits at bytes 5 and 6), or -1.
int32_t ParseSensorByte(const BYTE* reply, int32_t received);
// The decimal number at the start of a text (blanks skipped, a sign allowed), clamped to 16 bits.
int16_t LeadingNumber(const std::string& text);

// The fields the library reads of an adjustment-data header, which is kept in the scanner's byte
// order.
struct AdjustmentHeader {
  uint32_t signature = 0;
  uint64_t length = 0;
  uint64_t blockSize = 0;
  uint32_t id = 0;
  bool SignatureMatches() const { return signature == 0x564C5820; }  // 'VLX '
  uint64_t Blocks() const { return blockSize == 0 ? 0 : (length + blockSize - 1) / blockSize; }
};
AdjustmentHeader ReadAdjustmentHeader(const BYTE* header);
// The bytes of a backup image the header describes (header and whole blocks), or 0 when the
// header describes none the transfer can carry: a block size of 0, a block beyond what one
// command moves, or an image of 4 GB or more.
uint64_t BackupImageBytes(const AdjustmentHeader& header);

}  // namespace nk

/*
 * Converts between raw scanner bytes and the text or numbers shown for them, working only on the
 * caller's buffers and keeping no state between calls. A backup's header is first decoded into a
 * host-order AdjustmentHeader, and the validity check, block count and log text all work from that
 * copy. The scanner ID and serial number each have a formatter and a parser. Both parsers write to
 * the caller's array only after the whole text has passed, so a refused entry leaves the old bytes
 * in place.
 */
#include "maintenance/AdjustmentImage.h"

#include <cstdio>
#include <cstring>

namespace maint {
namespace {

// Each byte is widened to uint32_t before its shift; a plain uint8_t would be promoted to int, and
// a first byte of 0x80 or more would shift into the sign bit.
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Returns -1 for anything but 0-9 and upper-case A-F, so lower-case digits are refused too.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// snprintf returns the length the full text would have had, which can exceed the buffer. The
// append is therefore capped at the 511 characters actually stored, and a negative result adds
// nothing.
template <typename... Args>
void AppendFormat(std::string& out, const char* format, Args... args) {
  char line[512];
  const int n = std::snprintf(line, sizeof line, format, args...);
  if (n > 0) out.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
}

}  // namespace

AdjustmentHeader ReadAdjustmentHeader(const uint8_t* header) {
  AdjustmentHeader h;
  // The order of these pointers is the stored order of the fields: entry i is read from byte 4 *
  // i, so dataSize comes from bytes 8..11. Reordering the list would misread the file.
  uint32_t* fields[] = {&h.signature, &h.headerVersion, &h.dataSize,     &h.blockSize,
                        &h.dataType,  &h.formatVersion, &h.dataVersion};
  for (size_t i = 0; i < 7; ++i) *fields[i] = BigEndian32(header + 4 * i);
  return h;
}

uint32_t AdjustmentBlockCount(const AdjustmentHeader& h) {
  if (h.blockSize == 0) return 0;
  // Rounds up in 64 bits, because the sum could wrap in 32 bits for a data size near the maximum.
  // With 1000 bytes in blocks of 256 this is 1255 / 256 = 4 blocks, the last one partly filled.
  return static_cast<uint32_t>((uint64_t{h.dataSize} + h.blockSize - 1) / h.blockSize);
}

bool IsValidAdjustmentImage(const uint8_t* image, uint64_t length) {
  // The length has to be checked before the header is read, since a shorter buffer does not hold a
  // complete header.
  if (!image || length < kAdjustmentHeaderBytes) return false;
  const AdjustmentHeader h = ReadAdjustmentHeader(image);
  return h.signature == kAdjustmentSignature && h.blockSize != 0 &&
         length == uint64_t{h.dataSize} + kAdjustmentHeaderBytes;
}

const char* AdjustmentKindName(uint16_t kind) {
  switch (kind) {
    case 1: return "HARDWARE_LUT";
    case 2: return "MECHANICAL_INFO";
    case 3: return "CALIBRATION";
    default: return "UNKNOWN";
  }
}

const char* AdjustmentKindExtension(uint16_t kind) {
  switch (kind) {
    case 1: return "LUT";
    case 2: return "MEC";
    case 3: return "CAL";
    default: return "DAT";
  }
}

// The zero-padded fields run from year to second, so names of one kind sort by time.
std::string AdjustmentFileName(uint16_t kind, const plat::LocalTime& t) {
  std::string name;
  AppendFormat(name, "%s_%04d%02d%02d_%02d%02d%02d.%s", AdjustmentKindName(kind), t.year, t.month, t.day, t.hour,
               t.minute, t.second, AdjustmentKindExtension(kind));
  return name;
}

std::string AdjustmentHeaderLog(const AdjustmentHeader& h) {
  std::string out;
  AppendFormat(out, "Header Version\t:0x%08x\r\n", h.headerVersion);
  // The size is shown in bytes and in units of 1048576 bytes: 1572864 appears as 1.50[MByte].
  AppendFormat(out, "Data Size\t\t:%d[Byte] (%.2f[MByte])\r\n", static_cast<int>(h.dataSize), h.dataSize / 1048576.0);
  AppendFormat(out, "Transfer Block Size\t:%d[Byte] (%.2f[KByte])\r\n", static_cast<int>(h.blockSize),
               h.blockSize / 1024.0);
  AppendFormat(out, "Data Type\t\t:0x%08x\r\n", h.dataType);
  AppendFormat(out, "Data Format Version\t:0x%08x\r\n", h.formatVersion);
  AppendFormat(out, "Data Version\t:0x%08x\r\n", h.dataVersion);
  return out;
}

std::string AdjustmentDataDump(const uint8_t* data, uint32_t size) {
  std::string out = "Data Dump (sample)\r\n---- 00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f\r\n";
  const uint32_t n = size < 96 ? size : 96;
  for (uint32_t i = 0; i < n; ++i) {
    // The offset is printed only at the start of a row and the line end only after its sixteenth
    // byte. A size of 20 gives one full row and one of four bytes, which the check after the loop
    // closes. A size of 0 leaves just the two heading lines.
    if (i % 16 == 0) AppendFormat(out, "%04X", i);
    AppendFormat(out, " %02x", data[i]);
    if (i % 16 == 15) out += "\r\n";
  }
  if (n % 16 != 0) out += "\r\n";
  return out;
}

std::string ScannerIdText(const uint8_t page[8]) {
  std::string out;
  for (int i = 3; i < 8; ++i) AppendFormat(out, "%02X", page[i]);
  return out;
}

bool ParseScannerId(const std::string& text, uint8_t page[8]) {
  if (text.size() != 10) return false;
  // Decoding goes into a zeroed local page, so bytes 0..2 become 0 on success. "0A1B2C3D4E" puts
  // 0x0A in byte 3 and 0x4E in byte 7.
  uint8_t out[8] = {};
  for (size_t i = 0; i < 5; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[3 + i] = static_cast<uint8_t>(high << 4 | low);
  }
  std::memcpy(page, out, 8);
  return true;
}

std::string SerialNumberText(const uint8_t serial[8]) {
  std::string out;
  // Stops at the first byte that is not a digit or after eight bytes, as the field has no
  // terminator. A field that starts with a non-digit gives an empty string.
  for (int i = 0; i < 8 && serial[i] >= '0' && serial[i] <= '9'; ++i) out += static_cast<char>(serial[i]);
  return out;
}

bool ParseSerialNumber(const std::string& text, uint8_t serial[8]) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // The digits are stored as ASCII characters without a terminator, so leading zeros survive. The
  // size check above guarantees the eight bytes copied here.
  std::memcpy(serial, text.data(), 8);
  return true;
}

}  // namespace maint

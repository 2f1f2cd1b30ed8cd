/*
 * Turns raw reply bytes of the scanner into answers, text, numbers and header fields. The text
 * parsers take the received count and stop at it, giving false, -1 or an empty text when the reply
 * is too short. The header reader takes no count, so its caller must supply at least 20 bytes;
 * BackupImageBytes then checks the sizes it read.
 */
#include "scanner/session/DiagnosticReplies.h"

#include <algorithm>

#include "platform/core/ByteOrder.h"

namespace nk {
namespace {

// The data sets are addressed with 32-bit lengths, and one command moves at most 2 GB.
constexpr uint64_t kLargestImage = 0xFFFFFFFFull;
constexpr uint64_t kLargestBlock = 0x7FFFFFFF;

int HexDigit(BYTE c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int32_t DiagnosticAnswer(BYTE state) {
  // Several bits can be set at once and the first match wins, error before all others: 0x81 gives
  // 2, not 5.
  if (state & 0x80) return 2;
  if (state & 0x04) return 3;
  if (state & 0x02) return 4;
  if (state & 0x01) return 5;
  if (state & 0x08) return 1;
  return 0;
}

std::string DiagnosticReplyText(const BYTE* reply, int32_t received) {
  std::string text;
  for (int32_t at = 5; at < received && reply[at] != '\r' && reply[at] != 0; ++at) text += static_cast<char>(reply[at]);
  return text;
}

bool ParseMotorSpeed(const BYTE* reply, int32_t received, int16_t* speed) {
  if (received < 4) return false;
  // The length byte may claim more than the reply holds: the parse stays inside what came.
  const int32_t length = std::min<int32_t>(reply[3], received);
  if (length <= 9) return false;
  int32_t at = 9;
  for (int blanks = 0; at < length; ++at) {
    if (reply[at] == ' ' && ++blanks == 2) break;
  }
  if (at >= length) return false;
  int64_t value = 0;
  bool negative = false;
  ++at;
  if (at < length && reply[at] == '-') negative = reply[at++] == '-';
  // Capping at 1 << 20 on each digit keeps a long run of digits from overflowing; the clamp below
  // then turns 99999 into 32767.
  for (; at < length && reply[at] >= '0' && reply[at] <= '9'; ++at) value = std::min<int64_t>(value * 10 + (reply[at] - '0'), 1 << 20);
  *speed = static_cast<int16_t>(std::clamp<int64_t>(negative ? -value : value, INT16_MIN, INT16_MAX));
  return true;
}

int32_t ParseSensorByte(const BYTE* reply, int32_t received) {
  if (received < 7) return -1;
  const int high = HexDigit(reply[5]);
  const int low = HexDigit(reply[6]);
  // Only capital digits count: "3F" gives 63, "3f" gives -1.
  return (high < 0 || low < 0) ? -1 : high * 16 + low;
}

int16_t LeadingNumber(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), 1 << 20);
  return static_cast<int16_t>(std::clamp<int64_t>(negative ? -value : value, INT16_MIN, INT16_MAX));
}

AdjustmentHeader ReadAdjustmentHeader(const BYTE* header) {
  AdjustmentHeader h;
  h.signature = plat::ReadBE32(header);
  h.length = plat::ReadBE32(header + 8);
  h.blockSize = plat::ReadBE32(header + 12);
  h.id = plat::ReadBE32(header + 16);
  return h;
}

uint64_t BackupImageBytes(const AdjustmentHeader& h) {
  if (h.blockSize == 0 || h.blockSize > kLargestBlock) return 0;
  // A partial last block counts as whole: length 1000 with blocks of 512 gives 256 + 2 x 512 =
  // 1280. The 64-bit sum cannot wrap, as length and block size are both 32-bit values.
  const uint64_t total = kAdjustmentHeaderBytes + h.Blocks() * h.blockSize;
  return total > kLargestImage ? 0 : total;
}

}  // namespace nk

// The readers of scanner replies to the service commands: text-diagnostics replies (the motor
// speed, the sensor byte, the texts and their numbers) and the adjustment-data header of a backup.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scanner/session/DiagnosticReplies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reply buffer as the library holds it: cleared, then filled with what came.
  const int32_t received = static_cast<int32_t>(std::min<size_t>(size, nk::kDiagnosticReplyBytes));
  const std::vector<BYTE> reply(data, data + received);
  int16_t speed = 0;
  nk::ParseMotorSpeed(reply.data(), received, &speed);
  nk::ParseSensorByte(reply.data(), received);
  const std::string text = nk::DiagnosticReplyText(reply.data(), received);
  nk::LeadingNumber(text);
  if (received > 4) nk::DiagnosticAnswer(reply[4]);
  if (size >= nk::kAdjustmentHeaderBytes) {
    const nk::AdjustmentHeader header = nk::ReadAdjustmentHeader(data);
    const uint64_t total = nk::BackupImageBytes(header);
    if (total != 0 && total < nk::kAdjustmentHeaderBytes + header.length) __builtin_trap();
  }
  return 0;
}

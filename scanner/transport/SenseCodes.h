#pragma once
// What the library makes of a scanner's sense (additional sense code << 8 | qualifier): written
// once for the session, the status query and the parallel reader.

#include <cstdint>

#include "platform/core/Types.h"
#include "scanner/include/norvik32.h"

namespace nk {

// The scanner has no more image data: the reading ends, nothing failed.
inline bool IsEndOfDataSense(WORD sense) { return sense == 0x0002 || sense == 0x0400 || sense == 0x3B09; }

// The partner family warming up (or becoming ready after a reset or a lamp change).
inline bool IsPartnerWarmingSense(WORD sense) {
  return sense == 0x0401 || sense == 0x0800 || sense == 0x2900 || sense == 0x4004;
}

// The vendor senses of the own family: stop button, cover, second cover, jam; 0 for any other.
inline int32_t OwnFamilyDeviceCondition(WORD sense) {
  switch (sense) {
    case 0x8000:
      return NK_ERR_STOP_BUTTON;
    case 0x8001:
      return NK_ERR_COVER_OPEN;
    case 0x8002:
      return NK_ERR_SECOND_COVER_OPEN;
    case 0x8003:
      return NK_ERR_PAPER_JAM;
    default:
      return NK_OK;
  }
}

}  // namespace nk

#pragma once
// The row records of the CAD-overlay run-length format: a count of black runs, then (start, end)
// pairs, 16-bit big-endian, positions counted from the right edge (0 the rightmost pixel).

#include <cstdint>
#include <vector>

#include "filters/common/BufferedReader.h"

namespace flt {

// The 16-bit header bounds both sides.
constexpr uint32_t kRlcMaxSide = 65535;

// The record of one packed row of `width` pixels, runs from the right edge to the left.
void RlcEncodeRow(const uint8_t* row, uint32_t width, std::vector<uint8_t>* record);
// Decodes the next record into a row of (width + 7) / 8 bytes: 0, or 101 when the file ends.
// Runs are clipped to the row.
int RlcDecodeRow(BufferedReader& in, uint32_t width, uint8_t* row);

}  // namespace flt

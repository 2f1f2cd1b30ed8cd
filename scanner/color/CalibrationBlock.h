#pragma once
// The colour calibration the factory stores in a scanner's user memory: page 1 holds a short
// header and, per sensor segment, what the segment measured on a 6 x 6 x 6 chart of patches.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/Types.h"

namespace nk {

constexpr std::size_t kCalibrationPageSize = 65535;
constexpr std::size_t kCalibrationBlockOffset = 6;
constexpr std::size_t kCalibrationBlockSize = 6480;
constexpr int kSegmentCount = 5;
constexpr int kChartLevels = 6;
constexpr std::size_t kSegmentRecordSize = 1296;  // 216 patches x 3 big-endian 16-bit values
// Nominal value of chart level k on the 12-bit scale (the 8-bit levels 0, 51, ... 255).
constexpr int kChartStep = 816;

static_assert(kSegmentCount * kSegmentRecordSize == kCalibrationBlockSize);
static_assert(kChartLevels * kChartLevels * kChartLevels * 3 * 2 == kSegmentRecordSize);

// The length field of the page (bytes 4-5, big-endian); -1 when the page is too short to hold it.
int CalibrationBlockLength(std::span<const BYTE> page);

// The page's calibration block when its length field says 6480 and the page holds all of it;
// an empty span otherwise.
std::span<const BYTE> CalibrationBlockOf(std::span<const BYTE> page);

// Component k of the value segment s measured for patch (i0, i1, i2). The block must hold
// kCalibrationBlockSize bytes.
int MeasuredValue(const BYTE* block, int segment, int i0, int i1, int i2, int k);


}  // namespace nk

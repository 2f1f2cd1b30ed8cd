/*
 * Finds the calibration block in a page by its length field and size, and reads single big-endian
 * measurements out of it.
 */
#include "scanner/color/CalibrationBlock.h"

#include "platform/core/ByteOrder.h"

namespace nk {

int CalibrationBlockLength(std::span<const BYTE> page) {
  if (page.size() < kCalibrationBlockOffset) return -1;
  return plat::ReadBE16(page.data() + 4);
}

std::span<const BYTE> CalibrationBlockOf(std::span<const BYTE> page) {
  if (CalibrationBlockLength(page) != static_cast<int>(kCalibrationBlockSize)) return {};
  if (page.size() < kCalibrationBlockOffset + kCalibrationBlockSize) return {};
  return page.subspan(kCalibrationBlockOffset, kCalibrationBlockSize);
}

int MeasuredValue(const BYTE* block, int segment, int i0, int i1, int i2, int k) {
  // Patch (1, 2, 3) is number (1 * 6 + 2) * 6 + 3 = 51; in segment 1 its component 2 starts at
  // byte 1296 + 306 + 4 = 1606.
  const std::size_t patch = static_cast<std::size_t>((i0 * kChartLevels + i1) * kChartLevels + i2);
  return plat::ReadBE16(block + segment * kSegmentRecordSize + patch * 6 + k * 2);
}

}  // namespace nk

#pragma once
// The windowless steps of the maintenance dialogs' chart scan: the parameter block of the chart's
// area, the geometry of the lines the scanner delivers, and the preparation of each line (colour
// order, and the repair of the first and last pixels that some models deliver badly).

#include <cstdint>

#include "platform/core/Types.h"
#include "scanner/include/norvik32.h"

namespace maint {

constexpr int kImageGrey = 2;
constexpr int kImageColour = 4;
constexpr UINT kChartRepairFlag = 0x1;  // scan flag bit 0: the calibrated scan, repaired lines

// Image types 2 and 3 deliver one byte a pixel (and make an 8-bit page); the others three.
inline bool SingleByteImage(int imageType) { return imageType == 2 || imageType == 3; }

// The chart's area at its resolution, in pixels.
struct ChartArea {
  int resolution = 0;
  int top = 0;
  int width = 0;
  int length = 0;
};

// The models whose first pixel, and whose last pixel, is repaired in a calibrated scan.
struct RepairSet {
  int firstFrom = 18, firstTo = 65;
  int lastFrom = 59, lastTo = 65;
  // Models inside the first range whose first pixel stays as delivered.
  int firstSkipFrom = 0, firstSkipTo = -1;
};

// The zeroed 142-byte block with the chart's area in 1/1200 inch and the scan's settings.
NKScanParams ChartScanParams(const ChartArea& area, int imageType, UINT scanFlags, int sensorMode);

struct ChartGeometry {
  int pixels = 0;  // per line, a multiple of 8
  int lines = 0;
  int bytesPerLine = 0;
};
// The lines the scanner delivers for the block; empty (0 x 0) for a resolution of 0.
ChartGeometry ChartGeometryOf(const NKScanParams& params, int imageType);

// Prepares one delivered line in place: colour lines (3 bytes a pixel) take the image's
// blue-green-red order; in a calibrated scan the first pixel becomes a copy of the second and,
// for the models of the set, the last a copy of the one before it.
void PrepareChartLine(BYTE* line, int pixels, int imageType, UINT scanFlags, int model, const RepairSet& repair);

}  // namespace maint

#pragma once
// The windowless steps of the colour correction: the chart area of the colour-correction sheet by
// model, the order checks of its reference points, the correction table measured from the scanned
// sheet, and the scanner's user-memory page that carries the table.

#include <array>
#include <cstdint>
#include <vector>

#include "maintenance/ChartScan.h"
#include "platform/core/Types.h"

namespace img {
class CDib;
}

namespace maint {

constexpr int kColorMatchSlots = 5;
constexpr int kColorMatchRows = 18;
constexpr int kColorMatchColumns = 12;
constexpr int kColorMatchPatches = kColorMatchRows * kColorMatchColumns;  // 216
constexpr int kColorMatchSquare = 48;                                     // sampling square, pixels
constexpr int kColorMatchPageNumber = 1;
constexpr int kColorMatchPageBytes = 65535;
constexpr int kColorMatchFirstStep = 136;

// Per sensor slot, per patch: the three channel values in the image's order (blue, green, red),
// each the patch's mean times 16 (0..4080).
using ColorMatchTable = std::array<int16_t, kColorMatchSlots * kColorMatchPatches * 3>;
inline int ColorMatchIndex(int slot, int entry, int channel) {
  return (slot * kColorMatchPatches + entry) * 3 + channel;
}

// The sheet's area at its scan resolution (1200 dpi for model 63, else 300 dpi).
ChartArea ColorMatchChartArea(int model);
// The last reference-point step when the first is `firstStep`: three steps on for the
// three-sensor models (139 from 136), five for the others (141).
int ColorMatchLastStep(int model, int firstStep = kColorMatchFirstStep);

// Whether the point picked in `step` (firstStep..last) may be taken, given the points taken before
// it (points[0] is the point of the first step) on an image width x height.
bool ColorMatchPointAccepted(int step, int model, const POINT points[6], int x, int y, int width, int height,
                             int firstStep = kColorMatchFirstStep);

// Measures the table from a 24-bit image of the sheet and the reference points: for each of the
// `sensors` (3 or 5) sensors its first-patch corner, then the last patch's corner of the last
// sensor. False when the image is not 24-bit, a sampling square leaves the image or a grid's
// brightness does not run from one end to the other; `table` is then left as it was.
bool ComputeColorMatchTable(img::CDib& image, const POINT points[6], int sensors, ColorMatchTable& table);

// The user-memory page of the table: header, the values big-endian in table order, zeros.
std::vector<uint8_t> BuildColorMatchPage(const ColorMatchTable& table);

}  // namespace maint

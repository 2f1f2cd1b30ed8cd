/*
 * Builds the colour-correction table from a scanned sheet and packs it for the scanner. The chart
 * area sets up the scan, the point check admits reference points step by step in a fixed order,
 * and the measurement uses those points to lay a grid of 18 by 12 patches under each sensor. The
 * finished table has five sensor slots even when only three sensors were measured. The page
 * builder then writes it out in index order, so the index layout is also the wire layout.
 */
#include "maintenance/ColorMatchTable.h"

#include <algorithm>
#include <cmath>

#include "image/Dib.h"

namespace maint {
namespace {

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool ThreeSensors(int model) { return model == 18 || model == 19 || In(model, 37, 40) || model == 50; }

// All three channels of entry a below those of entry b.
bool Below(const ColorMatchTable& t, int slot, int a, int b) {
  // Equality in any channel counts as not below, so a grid whose two ends match fails in both
  // directions and is rejected by the caller.
  for (int ch = 0; ch < 3; ++ch)
    if (t[ColorMatchIndex(slot, a, ch)] >= t[ColorMatchIndex(slot, b, ch)]) return false;
  return true;
}

}  // namespace

ChartArea ColorMatchChartArea(int model) {
  ChartArea a;
  a.resolution = model == 63 ? 1200 : 300;
  a.top = 0;
  int w = 10000, l = 2800;
  if (model == 18 || model == 19 || model == 37 || model == 38 || model == 40 || model == 50) {
    w = 6350;
  } else if (model == 42 || In(model, 44, 47) || In(model, 57, 65)) {
    w = 9320;
    l = 3100;
  }
  // The sizes are in tenths of a millimetre, 254 to the inch: 300 * 10000 / 254 gives 11811
  // pixels.
  a.width = a.resolution * w / 254;
  a.length = a.resolution * l / 254;
  return a;
}

int ColorMatchLastStep(int model, int firstStep) { return firstStep + (ThreeSensors(model) ? 3 : 5); }

// The first point may lie anywhere in the image; each later grid corner must lie further right
// than the one before. With three sensors, steps 136..138 take the corners and 139 the far corner,
// which is compared with points[1] across and points[2] down.
bool ColorMatchPointAccepted(int step, int model, const POINT points[6], int x, int y, int width, int height,
                             int firstStep) {
  const int last = ColorMatchLastStep(model, firstStep);
  if (step < firstStep || step > last) return false;
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  if (step == firstStep) return true;
  const int index = step - firstStep;  // the point this step takes
  if (step < last) return x > points[index - 1].x;
  // The far corner: right of the second-to-last grid corner, below the last one.
  return x > points[index - 2].x && y > points[index - 1].y;
}

// Uses sensors + 1 of the points: one grid corner per sensor, then the far corner of the last
// grid. The pitch and tilt derived from them apply to all sensors, so the grids are taken to be
// the same size and equally tilted.
bool ComputeColorMatchTable(img::CDib& image, const POINT points[6], int sensors, ColorMatchTable& table) {
  if (image.GetBitCount() != 24 || (sensors != 3 && sensors != 5)) return false;
  const int width = image.GetWidth(), height = image.GetHeight();
  const POINT first = points[0], grid = points[sensors - 1], far = points[sensors];
  double cosA = 1, sinA = 0, sx, sy;
  if (first.y == grid.y) {
    sx = (far.x - grid.x) / (kColorMatchColumns - 1);
    sy = (far.y - grid.y) / (kColorMatchRows - 1);
  } else {
    // The line through the first and last sensor corners gives the sheet's tilt. The last grid's
    // diagonal is rotated back by that angle to get the pitch along the sheet's own axes, and the
    // sampling loop rotates each offset forward again.
    const double a = std::atan2(static_cast<double>(grid.y - first.y), static_cast<double>(grid.x - first.x));
    cosA = std::cos(a);
    sinA = std::sin(a);
    const double dx = far.x - grid.x, dy = far.y - grid.y;
    sx = (dx * cosA + dy * sinA) / (kColorMatchColumns - 1);
    sy = (dy * cosA - dx * sinA) / (kColorMatchRows - 1);
  }

  ColorMatchTable result{};
  const int stride = image.LineStrideFor(kColorMatchSquare);
  std::vector<BYTE> square(static_cast<size_t>(stride) * kColorMatchSquare);
  for (int k = 0; k < sensors; ++k) {
    // Three sensors fill the middle slots 1..3; five fill slots 0..4.
    const int slot = sensors == 5 ? k : k + 1;
    const POINT corner = points[k];
    for (int r = 0; r < kColorMatchRows; ++r) {
      for (int c = 0; c < kColorMatchColumns; ++c) {
        const int x = corner.x + static_cast<int>(std::trunc(c * sx * cosA - r * sy * sinA));
        const int y = corner.y + static_cast<int>(std::trunc(c * sx * sinA + r * sy * cosA));
        // The whole square must lie inside the image; a point near an edge or a strong tilt can
        // push a patch outside and ends the measurement.
        if (x < 0 || y < 0 || x + kColorMatchSquare > width || y + kColorMatchSquare > height) return false;
        if (!image.GetRect(RECT{x, y, x + kColorMatchSquare, y + kColorMatchSquare}, square.data(), nullptr))
          return false;
        long sum[3] = {0, 0, 0};
        for (int row = 0; row < kColorMatchSquare; ++row) {
          const BYTE* p = square.data() + static_cast<size_t>(row) * stride;
          for (int i = 0; i < kColorMatchSquare; ++i, p += 3) {
            sum[0] += p[0];
            sum[1] += p[1];
            sum[2] += p[2];
          }
        }
        constexpr long kPixels = kColorMatchSquare * kColorMatchSquare;
        // Entries count from the right within a row, so row 0, column 0 is entry 11 and row 17,
        // column 11 is entry 204.
        const int entry = r * kColorMatchColumns + (kColorMatchColumns - 1 - c);
        // Scales the mean by 16 and rounds to nearest: one step of the result is 2304 / 16 = 144
        // in the sum, and 72 is half of that. A fully white square sums to 587520 and gives 4080,
        // which fits int16_t.
        for (int ch = 0; ch < 3; ++ch)
          result[ColorMatchIndex(slot, entry, ch)] = static_cast<int16_t>((sum[ch] + 72) * 16 / kPixels);
      }
    }
    // The first entry must end up darker than the last in all three channels. If the opposite
    // holds, the entries are reversed end for end, which equals turning the sheet by 180 degrees.
    // A mixed result means the order cannot be told, and the measurement fails.
    const int lastEntry = kColorMatchPatches - 1;
    if (Below(result, slot, lastEntry, 0)) {
      // The sheet lay the other way round.
      for (int i = 0; i < kColorMatchPatches / 2; ++i)
        for (int ch = 0; ch < 3; ++ch)
          std::swap(result[ColorMatchIndex(slot, i, ch)], result[ColorMatchIndex(slot, lastEntry - i, ch)]);
    } else if (!Below(result, slot, 0, lastEntry)) {
      return false;
    }
  }
  // The two outer slots have no sensor of their own here and take a copy of the middle one, slot
  // 2.
  if (sensors == 3) {
    for (int slot : {0, 4})
      std::copy_n(result.begin() + ColorMatchIndex(2, 0, 0), kColorMatchPatches * 3,
                  result.begin() + ColorMatchIndex(slot, 0, 0));
  }
  table = result;
  return true;
}

std::vector<uint8_t> BuildColorMatchPage(const ColorMatchTable& table) {
  std::vector<uint8_t> page(kColorMatchPageBytes, 0);
  const uint8_t header[] = {0, 1, 0, 1, 25, 80};
  std::copy(std::begin(header), std::end(header), page.begin());
  // The 5 * 216 * 3 = 3240 values take 6480 bytes straight after the six header bytes; the rest of
  // the page keeps its zeros.
  size_t at = sizeof header;
  for (int16_t v : table) {
    const auto u = static_cast<uint16_t>(v);
    page[at++] = static_cast<uint8_t>(u >> 8);
    page[at++] = static_cast<uint8_t>(u & 0xFF);
  }
  return page;
}

}  // namespace maint

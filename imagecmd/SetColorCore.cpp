/*
 * Converts between the dialog's colour values and the converter's units, and lays out the pixels
 * and cells that show them. Tables::Build must succeed before RowScale or FieldPixels is used,
 * since both read the vectors it sizes. The converter object passed in is scratch space,
 * overwritten by each colour function. Where several inputs round to one value, the way back picks
 * the smallest, so a round trip can lower a value by one.
 */
#include "imagecmd/SetColorCore.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kelda {
namespace setcolor {

namespace {

// Halves go up: 2.5 gives 3 and 2.4 gives 2.
int Round(double x) { return static_cast<int>(std::floor(x + 0.5)); }

// For each cell 0..cells-1 the smallest step whose mapping gives it; cells without one take the
// step before; the last cell is `last`.
std::vector<int> Inverse(const int* map, int steps, int cells, int last) {
  std::vector<int> out(static_cast<size_t>(cells), -1);
  // Runs downward so that the smallest step is written last and wins. Steps that map to `cells`
  // itself, one past the end, are skipped. With 4 cells, the map {0, 0, 1, 3} gives {0, 2, -1, 3},
  // and the next loop fills the gap with 2.
  for (int j = steps - 1; j >= 0; --j)
    if (map[j] >= 0 && map[j] < cells) out[static_cast<size_t>(map[j])] = j;
  int previous = 0;
  for (int& v : out) {
    if (v < 0) v = previous;
    previous = v;
  }
  // Rounding can leave the last cell short of the top value, so it is set outright and the field's
  // edge reaches it.
  if (!out.empty()) out.back() = last;
  return out;
}

}  // namespace

// The index is the cell number, eight to a row, so two lines here make one row on screen. RGB(64,
// 0, 64) stands at 38 and at 46; a search from 0 finds 38.
const std::array<COLORREF, 48> kBasicColors = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

bool Tables::Build(int fieldWidth, int fieldHeight) {
  if (fieldWidth <= 0 || fieldHeight <= 0) return false;
  width = fieldWidth, height = fieldHeight;
  for (int v = 0; v < 256; ++v) byteToScale[v] = Round(v * 240.0 / 255.0);
  scaleToByte.fill(-1);
  // Bytes 127 and 128 both round to 120; going downward leaves 127 as the byte for 120. The scale
  // is coarser than the bytes, so no entry stays -1.
  for (int v = 255; v >= 0; --v) scaleToByte[byteToScale[v]] = v;
  for (int d = 0; d < 360; ++d) degreesToHue[d] = Round(d * 239.0 / 359.0);
  hueToDegrees.fill(-1);
  for (int d = 359; d >= 0; --d) hueToDegrees[degreesToHue[d]] = d;
  hueToDegrees[239] = 359;
  // Step 239 gives `width`, one past the last column; Inverse skips it and sets the last column
  // itself.
  for (int j = 0; j < kHueSteps; ++j) hueToColumn[j] = Round(static_cast<double>(width) * j / 239.0);
  for (int k = 0; k < kScaleSteps; ++k) saturationToRow[k] = Round(static_cast<double>(height) * k / 241.0);
  try {
    columnToHue = Inverse(hueToColumn.data(), kHueSteps, width, 239);
    rowToSaturation = Inverse(saturationToRow.data(), kScaleSteps, height, 240);
  } catch (const std::bad_alloc&) {
    // Both are emptied, so a failed build never leaves one lookup filled without the other.
    columnToHue.clear(), rowToSaturation.clear();
    return false;
  }
  return true;
}

COLORREF MakeColor(const Tables& t, imgops::CHLSColorSpace& hls, int hue, int saturation, int lightness) {
  hls.hue = t.hueToDegrees[static_cast<size_t>(std::clamp(hue, 0, kHueSteps - 1))];
  hls.saturation = static_cast<BYTE>(t.scaleToByte[static_cast<size_t>(std::clamp(saturation, 0, 240))]);
  hls.lightness = static_cast<BYTE>(t.scaleToByte[static_cast<size_t>(std::clamp(lightness, 0, 240))]);
  return hls.ToColorRef();
}

void ValuesOf(const Tables& t, imgops::CHLSColorSpace& hls, COLORREF color, int* hue, int* saturation,
              int* lightness) {
  hls.FromColorRef(color);
  *hue = t.degreesToHue[static_cast<size_t>(std::clamp(hls.hue, 0, 359))];
  *saturation = t.byteToScale[hls.saturation];
  *lightness = t.byteToScale[hls.lightness];
}

// Rows count from the top, where the scale is highest: row 0 gives 255 and the bottom row 0. The
// row must lie within 0 to height - 1.
int RowScale(const Tables& t, int row) {
  return t.scaleToByte[static_cast<size_t>(t.rowToSaturation[static_cast<size_t>(t.height - 1 - row)])];
}

void CellGrid::Set(const RECT& r, int rows, int heightLoss, int cells) {
  area = r;
  cx = (r.right - r.left) / 8;
  cy = (r.bottom - r.top - heightLoss) / rows;
  count = cells;
}

// With cx 17 and cy 13, cell 10 is row 1, column 2: its colour runs from (38, 17) to (51, 26)
// within the area.
RECT CellGrid::ColorRect(int n) const {
  const int row = n / 8, col = n % 8;
  return RECT{area.left + col * cx + 4, area.top + row * cy + 4, area.left + (col + 1) * cx, area.top + (row + 1) * cy};
}

// The frame lies in the 4-pixel gaps between colours, so it covers no neighbouring colour.
RECT CellGrid::FrameRect(int n) const {
  const RECT r = ColorRect(n);
  return RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
}

int CellGrid::HitTest(POINT p) const {
  if (cx <= 0 || cy <= 0) return -1;
  if (p.x < area.left || p.x >= area.right || p.y < area.top || p.y >= area.bottom) return -1;
  const int col = (p.x - area.left) / cx;
  // Division by 8 leaves spare pixels at the right: 138 wide gives cells of 17, and offsets 136
  // and 137 would be a ninth column.
  if (col >= 8) return -1;
  const int n = col + (p.y - area.top) / cy * 8;
  return n < count ? n : -1;
}

std::array<RECT, 4> MarkerRects(const Tables& t, const RECT& field, int hue, int saturation) {
  const int x = field.left + t.hueToColumn[static_cast<size_t>(std::clamp(hue, 0, kHueSteps - 1))];
  const int y = field.top + t.saturationToRow[static_cast<size_t>(std::clamp(240 - saturation, 0, 240))];
  std::array<RECT, 4> r = {RECT{x - 2, y - 10, x + 2, y - 4}, RECT{x - 10, y - 2, x - 4, y + 2},
                           RECT{x + 4, y - 2, x + 10, y + 2}, RECT{x - 2, y + 4, x + 2, y + 10}};
  for (RECT& q : r) {
    q.left = std::max(q.left, field.left), q.top = std::max(q.top, field.top);
    q.right = std::min(q.right, field.right), q.bottom = std::min(q.bottom, field.bottom);
    // Near an edge a bar can lie wholly outside the field. Clipping then puts its right edge
    // before its left, and this makes it empty instead of inverted.
    if (q.right < q.left) q.right = q.left;
    if (q.bottom < q.top) q.bottom = q.top;
  }
  return r;
}

std::vector<COLORREF> FieldPixels(const Tables& t, imgops::CHLSColorSpace& hls) {
  std::vector<COLORREF> out(static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
  // One lightness serves the whole field, so its picture does not depend on the chosen lightness
  // and needs making only once.
  hls.lightness = static_cast<BYTE>(t.scaleToByte[120]);
  for (int y = 0; y < t.height; ++y) {
    hls.saturation = static_cast<BYTE>(RowScale(t, y));
    for (int x = 0; x < t.width; ++x) {
      hls.hue = t.hueToDegrees[static_cast<size_t>(t.columnToHue[static_cast<size_t>(x)])];
      out[static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)] = hls.ToColorRef();
    }
  }
  return out;
}

}  // namespace setcolor
}  // namespace kelda

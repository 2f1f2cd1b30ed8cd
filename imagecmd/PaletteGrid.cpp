/*
 * Keeps the state behind a grid of palette colours: the palette, the order it is shown in, the
 * current cell and the marked cells. m_order maps a shown position to a palette index, and
 * positions are what most methods take and return. A mark is stored in the entry's rgbReserved, so
 * it follows its colour through a new sort, while m_nSelected counts the marks. Click changes this
 * state and returns which cells to repaint; it draws nothing. After SortPalette a stored position
 * can mean another entry, and Reset finds the current colour's position again.
 */
#include "imagecmd/PaletteGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelda {

namespace {

// Start value for the minimum search; it must exceed every key. Luminance keys end at 65280 and
// hue keys stay below 258 * 256.
constexpr int kAboveEveryKey = 0x2000000;

// The weights add up to 256, so white gives 65280 and a shift by 8 brings the result back to
// 0..255.
int Luma(const RGBQUAD& e) { return 77 * e.rgbRed + 151 * e.rgbGreen + 28 * e.rgbBlue; }

}  // namespace

int CPaletteGrid::LuminanceKey(const RGBQUAD& e) { return Luma(e); }

// Puts the hue above the brightness, so colours sort by hue first and by brightness within it.
// Pure red has y = 76, dr = 179 and db = -76; the angle comes to about 80.4, hue to 81, and the
// key to 81 * 256 + 76 = 20812.
int CPaletteGrid::HueKey(const RGBQUAD& e) {
  const int y = Luma(e) >> 8;
  const double dr = e.rgbRed - y, db = e.rgbBlue - y;
  double h = std::atan2(dr, db) * 40.7436653;  // 128 / pi: a full turn spans 256
  if (h < 0) h += 256;
  int hue = static_cast<int>(h + 1.5);
  const int chroma = static_cast<int>(std::sqrt(dr * dr + db * db) + 0.05);
  // Near-greys have no meaningful angle, so they share hue 0 and sort by brightness alone. Other
  // colours get at least 1 from the + 1.5 above, which keeps the two groups apart.
  if (chroma < 5) hue = 0;
  return hue * 256 + y;
}

CPaletteGrid::CPaletteGrid() {
  for (int i = 0; i < kCells; ++i) m_order[i] = i;
}

void CPaletteGrid::SortPalette(int type) {
  // Starting from the identity order makes any other sort type mean palette order, and leaves
  // positions past the used colours valid.
  for (int i = 0; i < kCells; ++i) m_order[i] = i;
  const int n = std::clamp(m_nColors, 0, kCells);
  if (type != kSortLuminance && type != kSortHue) return;
  std::array<int, kCells> keys{};
  std::array<bool, kCells> taken{};
  for (int i = 0; i < n; ++i) keys[i] = type == kSortLuminance ? LuminanceKey(m_palette[i]) : HueKey(m_palette[i]);
  // One minimum search per entry, filled from the last shown position backwards: the largest
  // key ends first, and of equal keys the lowest index is taken first and so shown last.
  for (int pos = n - 1; pos >= 0; --pos) {
    // Each pass takes one entry and there are as many passes as entries, so one is always left and
    // best cannot stay -1. Keys 10, 30, 20 give the order 1, 2, 0.
    int best = -1, min = kAboveEveryKey;
    for (int i = 0; i < n; ++i)
      if (!taken[i] && keys[i] < min) min = keys[i], best = i;
    taken[best] = true;
    m_order[pos] = best;
  }
}

// Returns a shown position, not a palette index. The first match wins among duplicates, and a
// colour that is not found also gives 0.
int CPaletteGrid::FindColor(COLORREF color) const {
  for (int pos = 0; pos < m_nColors && pos < kCells; ++pos)
    if (ColorOf(m_palette[m_order[pos]]) == color) return pos;
  return 0;
}

int CPaletteGrid::SelectColor(COLORREF color) {
  const int old = m_nCurrent;
  m_nCurrent = FindColor(color);
  ShowCurrentEntry(m_nCurrent);
  return old;
}

int CPaletteGrid::SelectPaletteIndex(int index) {
  // The index is looked up by its colour, so with duplicate colours the first shown one becomes
  // current, which may be another index.
  return SelectColor(ColorOf(m_palette[static_cast<size_t>(std::clamp(index, 0, kCells - 1))]));
}

// The count changes even if the mark already had the wanted state, so callers must pass only real
// changes; Click clears or tests the marks first.
void CPaletteGrid::SetEntrySelected(int pos, BOOL on) {
  m_palette[m_order[pos]].rgbReserved = on ? 1 : 0;
  m_nSelected += on ? 1 : -1;
}

void CPaletteGrid::ClearMarks() {
  for (RGBQUAD& e : m_palette) e.rgbReserved = 0;
  m_nSelected = 0;
}

void CPaletteGrid::ShowCurrentEntry(int pos) {
  const RGBQUAD& e = m_palette[m_order[std::clamp(pos, 0, kCells - 1)]];
  m_crColor = ColorOf(e);
  char buf[64];
  // Shows the palette index, which differs from the position once the grid is sorted.
  std::snprintf(buf, sizeof buf, "%d", m_order[std::clamp(pos, 0, kCells - 1)]);
  m_strIndex = buf;
  std::snprintf(buf, sizeof buf, "R:%d, G:%d, B:%d", e.rgbRed, e.rgbGreen, e.rgbBlue);
  m_strColor = buf;
}

void CPaletteGrid::Reset() {
  m_nCurrent = FindColor(m_crColor);
  m_nSelected = 1;
  if (m_bMultiSelect) {
    for (RGBQUAD& e : m_palette) e.rgbReserved = 0;
    m_palette[m_order[m_nCurrent]].rgbReserved = 1;
  }
}

// The divisions drop the remainder, so a strip at the right and bottom may belong to no cell;
// HitTest turns it away by its column and row check.
void CPaletteGrid::SetGridRect(const RECT& r) {
  m_rcGrid = r;
  m_cx = (r.right - r.left) / kColumns;
  m_cy = (r.bottom - r.top) / kColumns;
}

RECT CPaletteGrid::CellColorRect(int pos) const {
  const int row = pos / kColumns, col = pos % kColumns;
  return RECT{m_rcGrid.left + col * m_cx + 4, m_rcGrid.top + row * m_cy + 4, m_rcGrid.left + (col + 1) * m_cx,
              m_rcGrid.top + (row + 1) * m_cy};
}

RECT CPaletteGrid::CellFrameRect(int pos) const {
  RECT r = CellColorRect(pos);
  return RECT{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
}

// Covers the whole cell plus the 2 pixels by which its frame reaches into the next one. For
// 20-pixel cells at origin 0, cell 0 has its colour in 4..20, its frame in 2..22 and this area in
// 0..22.
RECT CPaletteGrid::CellInvalidRect(int pos) const {
  const int row = pos / kColumns, col = pos % kColumns;
  return RECT{m_rcGrid.left + col * m_cx, m_rcGrid.top + row * m_cy, m_rcGrid.left + (col + 1) * m_cx + 2,
              m_rcGrid.top + (row + 1) * m_cy + 2};
}

int CPaletteGrid::HitTest(POINT p) const {
  // Guards the divisions below for a grid that is unset or narrower than one pixel per cell.
  if (m_cx <= 0 || m_cy <= 0) return -1;
  if (p.x < m_rcGrid.left || p.x >= m_rcGrid.right || p.y < m_rcGrid.top || p.y >= m_rcGrid.bottom) return -1;
  const int col = (p.x - m_rcGrid.left) / m_cx, row = (p.y - m_rcGrid.top) / m_cy;
  if (col >= kColumns || row >= kColumns) return -1;
  const int pos = row * kColumns + col;
  return pos < m_nColors ? pos : -1;
}

CPaletteGrid::Repaint CPaletteGrid::Click(int p, BOOL shift, BOOL control) {
  Repaint r;
  if (p < 0 || p >= m_nColors) return r;
  if (!m_bMultiSelect) {
    // Filled before m_nCurrent changes, so that the cell losing the frame is repainted as well.
    r.cells = {m_nCurrent, p};
    m_nCurrent = p;
    ShowCurrentEntry(p);
  } else if (shift) {
    // Clearing first lets the count restart from 0. m_nCurrent stays put as the anchor, so a
    // further shift click extends from the same cell: anchor 5 and a click on 2 mark 2 to 5.
    ClearMarks();
    for (int q = std::min(m_nCurrent, p); q <= std::max(m_nCurrent, p); ++q) SetEntrySelected(q, TRUE);
    ShowCurrentEntry(p);
    r.all = TRUE;
  } else if (control) {
    // With a single mark, a control click on the current cell does nothing, so the last mark
    // cannot be removed this way.
    if (m_nSelected < 2) {
      if (p != m_nCurrent) {
        SetEntrySelected(p, TRUE);
        m_nCurrent = p;
        r.cells = {p};
        ShowCurrentEntry(p);
      }
      return r;
    }
    SetEntrySelected(p, !IsSelected(p));
    r.cells = {p};
    // Only one mark is left, and its cell becomes the current one, since the single-mark branches
    // assume that the current cell is the marked one.
    if (m_nSelected < 2) {
      for (int q = 0; q < m_nColors; ++q)
        if (IsSelected(q)) {
          m_nCurrent = q;
          break;
        }
    } else {
      m_nCurrent = p;
    }
    ShowCurrentEntry(m_nCurrent);
  } else if (m_nSelected < 2) {
    // Unmarking has to come before marking: if p is the current cell, the reverse order would
    // leave it unmarked.
    SetEntrySelected(m_nCurrent, FALSE);
    r.cells = {m_nCurrent, p};
    m_nCurrent = p;
    SetEntrySelected(p, TRUE);
    ShowCurrentEntry(p);
  } else {
    ClearMarks();
    m_nCurrent = p;
    SetEntrySelected(p, TRUE);
    ShowCurrentEntry(p);
    r.all = TRUE;
  }
  return r;
}

// Overwrites the marked entries, or just the current one when fewer than two are marked, and
// returns their positions for repainting. rgbReserved is left alone, so the marks survive. The
// order, m_crColor and the display texts are not refreshed here.
std::vector<int> CPaletteGrid::SetColorOfSelection(COLORREF color) {
  std::vector<int> changed;
  const auto paint = [&](int pos) {
    RGBQUAD& e = m_palette[m_order[pos]];
    e.rgbRed = GetRValue(color);
    e.rgbGreen = GetGValue(color);
    e.rgbBlue = GetBValue(color);
    changed.push_back(pos);
  };
  if (m_bMultiSelect && m_nSelected >= 2) {
    for (int pos = 0; pos < m_nColors; ++pos)
      if (IsSelected(pos)) paint(pos);
  } else {
    paint(m_nCurrent);
  }
  return changed;
}

}  // namespace kelda

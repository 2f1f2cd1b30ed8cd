#pragma once
// The 16 x 16 grid of palette cells that the palette colour picker and the palette tool show:
// the sort keys and display order, the cell geometry, the current cell and the selection marks,
// without a window. The owner paints and invalidates what the operations report.
//
// Entries are {blue, green, red, mark}; while several entries may be selected the fourth byte of
// an entry is its selection mark (1 selected, 0 not). Marks belong to entries, so they survive a
// new display order.

#include <array>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace kelda {

class CPaletteGrid {
 public:
  static constexpr int kCells = 256;
  static constexpr int kColumns = 16;

  // Sort types of SortPalette and the sort orders of the drop-down list.
  enum SortType { kSortIndex = 0, kSortLuminance = 2, kSortHue = 3 };
  static int SortTypeOf(int sortOrder) { return sortOrder == 1 ? kSortLuminance : sortOrder == 2 ? kSortHue : kSortIndex; }

  static int LuminanceKey(const RGBQUAD& e);
  static int HueKey(const RGBQUAD& e);
  static COLORREF ColorOf(const RGBQUAD& e) { return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue); }

  CPaletteGrid();

  // The entries shown (count 1 to 256) and their palette.
  int m_nColors = 0;
  std::array<RGBQUAD, kCells> m_palette{};
  BOOL m_bMultiSelect = FALSE;
  COLORREF m_crColor = 0;  // the colour of the current cell
  int m_nSortOrder = 0;    // 0 index, 1 lightness, 2 hue
  int m_nCurrent = 0;      // display position of the current cell
  int m_nSelected = 0;     // selection count
  std::array<int, kCells> m_order{};  // palette index per display position
  std::string m_strIndex, m_strColor;  // the index and colour texts of the current cell

  // Rebuilds the display order: type 0 identity, 2 luminance, 3 hue (largest key first; among
  // equal keys the higher palette index first).
  void SortPalette(int type);
  void ApplySortOrder() { SortPalette(SortTypeOf(m_nSortOrder)); }

  // The first display position whose colour is the colour, 0 when none is.
  int FindColor(COLORREF color) const;
  // Makes the position of the colour (or of that entry's colour) current; returns the old one.
  int SelectColor(COLORREF color);
  int SelectPaletteIndex(int index);
  void SetEntrySelected(int pos, BOOL on);
  BOOL IsSelected(int pos) const { return m_palette[m_order[pos]].rgbReserved != 0; }
  void ClearMarks();
  // Takes the entry at the position as the chosen colour and writes its texts.
  void ShowCurrentEntry(int pos);
  // The state every opening starts from: current cell of the chosen colour, one selected.
  void Reset();

  // Geometry from the grid's client rectangle.
  void SetGridRect(const RECT& r);
  RECT CellColorRect(int pos) const;
  RECT CellFrameRect(int pos) const;
  RECT CellInvalidRect(int pos) const;
  const RECT& GridRect() const { return m_rcGrid; }
  // The position under the point, -1 outside the grid or past the entry count.
  int HitTest(POINT p) const;
  // Whether the cell is drawn framed.
  BOOL IsFramed(int pos) const { return m_bMultiSelect ? IsSelected(pos) : pos == m_nCurrent; }

  // A click on position p with the keys held; returns the cells to repaint (or sets all).
  struct Repaint {
    BOOL all = FALSE;
    std::vector<int> cells;
  };
  Repaint Click(int p, BOOL shift, BOOL control);

  // Gives the selected entries (or the current one when not several are marked) a new colour;
  // returns the positions changed.
  std::vector<int> SetColorOfSelection(COLORREF color);

 private:
  RECT m_rcGrid{0, 0, 0, 0};
  int m_cx = 0, m_cy = 0;
};

}  // namespace kelda

/*
 * Does the arithmetic of a grid of equal cells and applies mouse clicks to a shared selection. The
 * layout comes first; hit testing, cell origins and visible ranges take its column count.
 * SelectionRef is passed by value but holds references, so changes land in the caller's thumbnails
 * and counters.
 */
#include "browse/BrowseGrid.h"

#include <algorithm>

namespace browse {

GridLayout LayoutGrid(int clientWidth, int cellWidth, int cellHeight, int gap, int count) {
  GridLayout g;
  g.columns = cellWidth > 0 ? std::max(1, clientWidth / cellWidth) : 1;
  // Rounds up: 10 cells in 4 columns give (10 + 3) / 4 = 3 rows.
  g.rows = std::max(1, (std::max(0, count) + g.columns - 1) / g.columns);
  g.totalWidth = gap + g.columns * cellWidth;
  g.totalHeight = g.rows * cellHeight + gap;
  return g;
}

int HitTestGrid(const GridLayout& grid, int cellWidth, int cellHeight, int gap, int count, int x, int y) {
  if (cellWidth <= 0 || cellHeight <= 0 || x < 0 || y < 0) return -1;
  const long long index = static_cast<long long>(y / cellHeight) * grid.columns + x / cellWidth;
  if (index >= count) return -1;
  int left = 0;
  int top = 0;
  CellOrigin(grid, cellWidth, cellHeight, gap, static_cast<int>(index), left, top);
  // Rejects the gaps and the space right of the last column. With width 100 and gap 8, x = 104
  // divides to column 1, whose left edge is 108, so it is a miss.
  if (x < left || x >= left + cellWidth || y < top || y >= top + cellHeight) return -1;
  return static_cast<int>(index);
}

void CellOrigin(const GridLayout& grid, int cellWidth, int cellHeight, int gap, int index, int& left, int& top) {
  const int columns = std::max(1, grid.columns);
  left = gap + (index % columns) * cellWidth;
  top = gap + (index / columns) * cellHeight;
}

void VisibleCells(const GridLayout& grid, int cellHeight, int count, int top, int bottom, int& first, int& last) {
  if (cellHeight <= 0) {
    first = last = 0;
    return;
  }
  // With 4 columns, height 100 and 10 cells, a strip from 150 to 250 gives first = 4 and last =
  // min(10, 12) = 10.
  first = std::max(0, top / cellHeight) * grid.columns;
  last = std::min(count, grid.columns * (std::max(0, bottom) / cellHeight + 1));
  // A strip below the last cell yields an empty range, not a reversed one.
  if (last < first) last = first;
}

namespace {

bool Selected(const SelectionRef& s, int i) { return s.thumbnails[static_cast<size_t>(i)].m_bSelected != FALSE; }

void Set(SelectionRef& s, int i, bool flag) {
  // Skipping flags that already match keeps the count equal to the number of selected thumbnails.
  if (Selected(s, i) == flag) return;
  s.thumbnails[static_cast<size_t>(i)].m_bSelected = flag ? TRUE : FALSE;
  s.selected += flag ? 1 : -1;
}

void Clear(SelectionRef& s) {
  for (CThumbnail& t : s.thumbnails) t.m_bSelected = FALSE;
  s.selected = 0;
}

bool HasCurrent(const SelectionRef& s) {
  return s.current >= 0 && s.current < static_cast<int>(s.thumbnails.size());
}

}  // namespace

bool ClickSelect(SelectionRef s, int index, bool shift, bool ctrl) {
  const int count = static_cast<int>(s.thumbnails.size());
  if (index < 0 || index >= count) return false;
  if (shift) {
    // The current index is the anchor and does not move: with current 2, Shift on 5 selects 2 to
    // 5, and then Shift on 1 selects 1 to 2.
    const int from = HasCurrent(s) ? s.current : 0;
    Clear(s);
    for (int i = std::min(from, index); i <= std::max(from, index); ++i) Set(s, i, true);
    return true;
  }
  if (ctrl) {
    if (s.selected < 2) {
      if (index == s.current) return false;
      Set(s, index, true);
      s.current = index;
      return true;
    }
    Set(s, index, !Selected(s, index));
    if (s.selected >= 2) {
      s.current = index;
    } else {
      // One cell at most is left, so it is looked up and made current.
      s.current = -1;
      for (int i = 0; i < count; ++i)
        if (Selected(s, i)) {
          s.current = i;
          break;
        }
    }
    return true;
  }
  if (s.selected >= 2) {
    Clear(s);
    // Forgetting the current cell lets a click on it count as a change, reducing the multiple
    // selection to that cell.
    s.current = -1;
  }
  if (index == s.current) return false;
  if (HasCurrent(s)) Set(s, s.current, false);
  Set(s, index, true);
  s.current = index;
  return true;
}

bool RightClickSelect(SelectionRef s, int index) {
  const int count = static_cast<int>(s.thumbnails.size());
  // A multiple selection survives a right click, as does a click on the cell already selected.
  if (index < 0 || index >= count || s.selected != 1 || Selected(s, index)) return false;
  Clear(s);
  Set(s, index, true);
  s.current = index;
  return true;
}

}  // namespace browse

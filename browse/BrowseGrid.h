#pragma once
// The thumbnail pane's grid and its selection rules, apart from any window: the layout from the
// client width and the cell pitch, the hit test, the cells a strip of the pane shows, and what the
// left and right buttons do to the thumbnails' selection. The view and the list view apply them.

#include <vector>

#include "browse/Thumbnail.h"

namespace browse {

struct GridLayout {
  int columns = 1;
  int rows = 1;
  int totalWidth = 0;   // scroll size
  int totalHeight = 0;
};

// Columns = width div pitch (at least 1), rows = ceiling(count / columns) (at least 1); the
// scroll size is gap + columns x cellWidth by rows x cellHeight + gap.
GridLayout LayoutGrid(int clientWidth, int cellWidth, int cellHeight, int gap, int count);

// The index of the cell under a point in document coordinates, or -1 when the point is in a gap
// beyond the last column, past the last cell or outside the cells.
int HitTestGrid(const GridLayout& grid, int cellWidth, int cellHeight, int gap, int count, int x, int y);

// The cell's top-left corner in document coordinates.
void CellOrigin(const GridLayout& grid, int cellWidth, int cellHeight, int gap, int index, int& left, int& top);

// The cells [first, last) a strip from top to bottom (document coordinates) shows.
void VisibleCells(const GridLayout& grid, int cellHeight, int count, int top, int bottom, int& first, int& last);

// The selection the panes share: the thumbnails' flags, the selected count and the current index
// (out of range: no current file).
struct SelectionRef {
  std::vector<CThumbnail>& thumbnails;
  int& current;
  int& selected;
};

// A left click on a cell with Shift or Ctrl held or neither; true when the selection changed.
bool ClickSelect(SelectionRef s, int index, bool shift, bool ctrl);
// A right click on a cell: moves a single selection to it; true when it changed.
bool RightClickSelect(SelectionRef s, int index);

}  // namespace browse

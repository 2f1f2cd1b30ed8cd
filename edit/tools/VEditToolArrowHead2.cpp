/*
 * Gives the circle its two points, the tip and one arrowLength_ / 2 above it: 7 pixels for a
 * length of 15.
 */
#include "edit/tools/VEditToolArrowHead2.h"

namespace kelda {

void CVEditToolArrowHead2::SetLine(int x1, int y1, int, int) {
  const POINT tip{x1, y1};
  const POINT above{x1, y1 - arrowLength_ / 2};
  SetPoints(std::vector<POINT>{tip, above});
  RECT square;
  MakeNormalizedRect(&square, tip, above);
  SetBoundRect(square);
  SetPrevRect(POINT{square.left, square.top}, POINT{square.right, square.bottom});
}

}  // namespace kelda

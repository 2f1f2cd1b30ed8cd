#pragma once
// The geometry of a leader's head, from the tip and a second point that gives the direction: the
// two barbs, the back point of a diamond, and the outline of a filled arrow or diamond with the
// shaft of a wide pen. Offsets from the tip are truncated toward zero; π is taken as 3.141592.

#include <vector>

#include "platform/core/Types.h"

namespace kelda {

struct ArrowHeadPoints {
  POINT barbA{0, 0};  // the upper barb (smaller y)
  POINT barbB{0, 0};
  POINT back{0, 0};   // on the axis at twice the reach
};

// Head length and width in pixels; the diamond reaches half the length.
ArrowHeadPoints ComputeArrowHead(POINT tip, POINT second, int length, int width, bool diamond);

// The barb on the left (or right) of the direction from the second point to the tip, as seen on
// the screen.
POINT LeftBarb(const ArrowHeadPoints& head, POINT tip, POINT second);
POINT RightBarb(const ArrowHeadPoints& head, POINT tip, POINT second);

// The outline of a filled arrow (diamond: a filled diamond) with the shaft up to the far side of
// the second point's pen square for pens wider than one pixel; closed (the tip repeated).
std::vector<POINT> FilledArrowOutline(POINT tip, POINT second, int length, int width, int penWidth, bool diamond);

// What a leader type (0 to 8) puts at the tip.
enum class LeaderHeadKind { kFilledArrow, kFilledDiamond, kOutline, kCircle, kNone };
struct LeaderHead {
  LeaderHeadKind kind;
  int style;  // the outline head's style (0 diamond, 1 closed triangle, 2 open V, 3 left, 4 right)
  int nameId;  // the type's name in the string table
  int bitmapId;
};
// Types outside 0..8 have no head.
LeaderHead LeaderHeadOfType(int type);

}  // namespace kelda

/*
 * Builds the outline head as a short polyline computed from the tip and the second point, and
 * draws it segment by segment. SetLine clears the vertices and adds them again through AddPoint,
 * which also rebuilds the rectangles from the pen's square at each vertex. A change of the ends,
 * the style or the pen width therefore shows in the vertices and bounds only after SetLine has run
 * again.
 */
#include "edit/tools/VEditToolArrowHead1.h"

#include <algorithm>

#include "edit/VEdit.h"
#include "edit/tools/ArrowGeometry.h"

namespace kelda {
namespace {

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

// Reads the ends of the line, not the vertices of the head, which GetPoints returns.
POINT CVEditToolArrowHead1::GetPoint(int index) const {
  if (index == 0) return start_;
  if (index == 1) return current_;
  return POINT{0, 0};
}

void CVEditToolArrowHead1::AddPoint(int x, int y, BOOL close) {
  const POINT p{x, y};
  PointsRef().push_back(p);
  const RECT square = PenSquare(p, penWidth_);
  if (GetPoints().size() == 1) {
    lastFixed_ = 0;
    // The first vertex replaces the old rectangles instead of joining them, which is why SetLine
    // empties the points first.
    SetBothRects(square);
  } else {
    ++lastFixed_;
    SetBothRects(Union(GetBoundField(), RECT{square.left, square.top, square.right + 1, square.bottom + 1}));
  }
  if (close) {
    PointsRef().push_back(GetPoints().front());
    lastFixed_ = 0;
  }
}

void CVEditToolArrowHead1::SetLine(int x1, int y1, int x2, int y2) {
  const POINT tip{x1, y1};
  const POINT second{x2, y2};
  const ArrowHeadPoints h = ComputeArrowHead(tip, second, arrowLength_, arrowWidth_, style_ == kDiamond);
  PointsRef().clear();
  switch (style_) {
    case kDiamond:
      AddPoint(h.barbA.x, h.barbA.y, FALSE);
      AddPoint(tip.x, tip.y, FALSE);
      AddPoint(h.barbB.x, h.barbB.y, FALSE);
      // Closing adds barbA once more, so the diamond has five points and four segments; the
      // triangle below has four points and three segments.
      AddPoint(h.back.x, h.back.y, TRUE);
      break;
    case kClosedTriangle:
      AddPoint(h.barbA.x, h.barbA.y, FALSE);
      AddPoint(tip.x, tip.y, FALSE);
      AddPoint(h.barbB.x, h.barbB.y, TRUE);
      break;
    case kLeftBarb:
    case kRightBarb: {
      const POINT barb = style_ == kLeftBarb ? LeftBarb(h, tip, second) : RightBarb(h, tip, second);
      AddPoint(barb.x, barb.y, FALSE);
      AddPoint(tip.x, tip.y, FALSE);
      break;
    }
    default:
      AddPoint(h.barbA.x, h.barbA.y, FALSE);
      AddPoint(tip.x, tip.y, FALSE);
      AddPoint(h.barbB.x, h.barbB.y, FALSE);
      break;
  }
}

void CVEditToolArrowHead1::SetPenWidth(int width) {
  CVEditTool::SetPenWidth(width);
  // The bounds include the pen's square at each vertex, so a new width needs the head rebuilt
  // before the frame is made.
  SetLine(start_.x, start_.y, current_.x, current_.y);
  CreateDrawFrame();
}

void CVEditToolArrowHead1::RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL,
                                       BOOL feedback) {
  Render(dc, imageArea, zoom, feedback, [&](const Place& place) {
    const std::vector<POINT>& pts = GetPoints();
    const BOOL masked = GetOutlineRop(feedback) == plat::R2_NOTXORPEN ? FALSE : owner_->IsTransparent();
    // Index of the last segment's earlier point. A lastIndex of 0 or more draws that one segment,
    // limited to this value: with four points, 3 draws segment 2. A negative lastIndex draws them
    // all.
    const int last = static_cast<int>(pts.size()) - 2;
    const int first = lastIndex >= 0 ? std::min(lastIndex, last) : 0;
    const int end = lastIndex >= 0 ? first : last;
    for (int i = first; i <= end; ++i)
      DrawSegment(dc, MirroredPoint(pts[static_cast<size_t>(i) + 1]), MirroredPoint(pts[static_cast<size_t>(i)]),
                  place.origin, place.clientClip, &place.zoom, masked, feedback, nullptr, FALSE);
  });
}

}  // namespace kelda

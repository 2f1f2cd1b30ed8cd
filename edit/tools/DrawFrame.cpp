/*
 * Draws the outline and handles of an active shape and, in the same pass, records the client
 * rectangles that later hit tests read, so a test reflects the last Draw and not points set since.
 * Each Draw gets its origin, zoom and clip from PlaceOf, converts image points with them and draws
 * with Ink, whose default mix mode lets a second identical Draw erase the first. The line frame's
 * Draw ends by building segment tables from its client points, which FindNearestSegment then
 * searches.
 */
#include "edit/tools/DrawFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "app/QUILLARNView.h"
#include "image/Dib.h"
#include "platform/raster/Lines.h"

namespace kelda {
namespace {

RECT Normalized(RECT r) {
  CQUILLARNView::NormalizeRect(r);
  return r;
}

RECT Grown(RECT r, int d) { return RECT{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT Around(POINT p, int d) { return RECT{p.x - d, p.y - d, p.x + d, p.y + d}; }

}  // namespace

bool CDrawLineFrame::failTableAllocation = false;

CDrawFrame::Ink::Ink(plat::HDC dc, COLORREF color, int rop)
    : dc_(dc),
      rop_(plat::SetROP2(dc, rop)),
      pen_(plat::CreatePen(plat::PS_INSIDEFRAME, 1, color)),
      brush_(plat::CreateSolidBrush(color)),
      oldPen_(plat::SelectObject(dc, pen_.get())),
      oldBrush_(plat::SelectObject(dc, brush_.get())) {}

// The old objects go back first because the holders delete the pen and brush after this body, and
// a GDI object should not be deleted while selected.
CDrawFrame::Ink::~Ink() {
  if (oldPen_) plat::SelectObject(dc_, oldPen_);
  if (oldBrush_) plat::SelectObject(dc_, oldBrush_);
  if (rop_) plat::SetROP2(dc_, rop_);
}

// Corners run from top-left clockwise, whatever the order of the arguments. Draw relies on this:
// corners 0 and 2 must be opposite, and the edge strips lie between numbered neighbours.
void CDrawFrame::SetRect(int x1, int y1, int x2, int y2) {
  const RECT r = Normalized(RECT{x1, y1, x2, y2});
  points = {POINT{r.left, r.top}, POINT{r.right, r.top}, POINT{r.right, r.bottom}, POINT{r.left, r.bottom}};
}

// Right and bottom are exclusive. The spare pixel of an even width goes right and down: at x = 10,
// width 4 has d = 1 and extra = 1 and spans 9 to 13, while width 5 spans 8 to 13.
RECT CDrawFrame::HandleSquare(POINT p, int width) {
  if (width < 2) return RECT{p.x, p.y, p.x + 1, p.y + 1};
  const int d = (width - 1) / 2;
  const int extra = width % 2 == 0 ? 1 : 0;
  return RECT{p.x - d, p.y - d, p.x + d + 1 + extra, p.y + d + 1 + extra};
}

CDrawFrame::Place CDrawFrame::PlaceOf(const RECT* imageRect, const double* zoom) const {
  Place place;
  if (imageRect && zoom) {
    // The rectangle's top-left corner in zoomed pixels becomes the origin, so it has to be ready
    // before the clip is converted with it.
    POINT o{imageRect->left, imageRect->top};
    view->ImageToZoomed(&o, 1, zoom);
    place.originValue = o;
    place.origin = &place.originValue;
    place.zoom = zoom;
    POINT a{imageRect->left, imageRect->top};
    POINT b{imageRect->right, imageRect->bottom};
    view->ImageToClientRect(&a, &b, place.origin, zoom);
    place.clip = Normalized(RECT{a.x, a.y, b.x, b.y});
  } else {
    place.clip = view->GetClientRect();
  }
  return place;
}

POINT CDrawFrame::ToClient(POINT p, const Place& place) const {
  view->ImageToClientRect(&p, nullptr, place.origin, place.zoom);
  return p;
}

RECT CDrawFrame::SquareToClient(POINT p, const Place& place) const {
  const RECT sq = HandleSquare(p, penWidth);
  POINT a{sq.left, sq.top};
  POINT b{sq.right, sq.bottom};
  view->ImageToClientRect(&a, &b, place.origin, place.zoom);
  return RECT{a.x, a.y, b.x, b.y};
}

// corners must have room for four points. All are converted before drawing starts, since the last
// side runs from corner 3 back to corner 0.
void CDrawFrame::DrawSides(plat::HDC dc, const Place& place, POINT* corners) const {
  for (int i = 0; i < 4; ++i) corners[i] = ToClient(points[i], place);
  for (int i = 0; i < 4; ++i) {
    const POINT a = corners[i];
    const POINT b = corners[(i + 1) % 4];
    view->DrawClippedLine(dc, a.x, a.y, b.x, b.y, &place.clip);
  }
}

void CDrawFrame::Draw(plat::HDC dc, const RECT* imageRect, const double* zoom, int, BOOL) {
  if (points.size() < 4 || !view) return;
  const Place place = PlaceOf(imageRect, zoom);
  Ink ink(dc, color);
  POINT c[4];
  DrawSides(dc, place, c);
  body = Normalized(RECT{c[0].x, c[0].y, c[2].x, c[2].y});
  handles.clear();
  for (int i = 0; i < 4; ++i) {
    RECT h = SquareToClient(points[i], place);
    view->DrawRectClipped(dc, &h, &place.clip, TRUE);
    handles.push_back(Grown(h, 10));
  }
  // Taken after the last push_back, since growing the vector can move its storage. Each strip
  // fills the gap between two grown handles: if they span 89 to 113 and 289 to 313, the top strip
  // runs from x = 113 to 289. On a small frame the handles overlap and the ends swap, hence
  // Normalized.
  const RECT* g = handles.data();
  topEdge = Normalized(RECT{g[0].right, g[0].top, g[1].left, g[1].bottom});
  bottomEdge = Normalized(RECT{g[3].right, g[3].top, g[2].left, g[2].bottom});
  leftEdge = Normalized(RECT{g[0].left, g[0].bottom, g[3].right, g[3].top});
  rightEdge = Normalized(RECT{g[1].left, g[1].bottom, g[2].right, g[2].top});
}

// On a page 100 wide, x = 30 becomes 70 and x = 0 becomes 100. Only image points move; body and
// handles keep their old client positions until the next Draw.
void CDrawFrame::Mirror() {
  if (!view) return;
  const img::CDib* dib = view->GetCurrentDib();
  if (!dib) return;
  const int width = dib->GetWidth();
  for (POINT& p : points) p.x = width - p.x;
  anchor.x = width - anchor.x;
}

BOOL CDrawFrame::HitBody(int x, int y) const { return InRect(body, x, y); }

// ---- line frame ----

void CDrawLineFrame::SetPoints(const POINT* pts, int count) {
  points.assign(pts, pts + std::max(count, 0));
}

void CDrawLineFrame::SetPointArray(const std::vector<POINT>& pts, int count) {
  points.assign(pts.begin(), pts.begin() + std::clamp(count, 0, static_cast<int>(pts.size())));
}

void CDrawLineFrame::Draw(plat::HDC dc, const RECT* imageRect, const double* zoom, int opts, BOOL flag) {
  const int count = static_cast<int>(points.size());
  if (count < 2 || !view) return;
  const Place place = PlaceOf(imageRect, zoom);
  const bool draw = (opts & 0x08) == 0;
  {
    Ink ink(dc, color);
    handles.clear();
    clientPoints.clear();
    RECT previous{0, 0, 0, 0};
    for (int i = 0; i <= count - 2; ++i) {
      // A last point equal to the first marks a closed outline. Stopping there avoids a second
      // handle on the first vertex, which in reversible mode would erase the one already drawn,
      // and keeps the repeated point out of clientPoints. The test on i still gives a two-point
      // line with equal ends its handles.
      const bool closing = i == count - 2 && points[i + 1].x == points[0].x && points[i + 1].y == points[0].y;
      if (closing && i > 0) break;
      const POINT p0 = ToClient(points[i], place);
      const POINT p1 = ToClient(points[i + 1], place);
      if (i == 0) {
        clientPoints.push_back(p0);
        RECT h = SquareToClient(points[0], place);
        if (draw) view->DrawRectClipped(dc, &h, &place.clip, TRUE);
        h = Normalized(h);
        body = Grown(h, 1);
        handles.push_back(Grown(h, 10));
        previous = h;
      }
      clientPoints.push_back(p1);
      RECT h = Normalized(SquareToClient(points[i + 1], place));
      body = Union(body, Grown(h, 1));
      if (!flag) {
        RECT d = h;
        if (draw) view->DrawRectClipped(dc, &d, &place.clip, TRUE);
        body = Union(body, Normalized(d));
        if (opts & 0x04) {
          // Since y grows downwards, a positive product means the segment falls to the right, or
          // rises to the left. The borders of the swept band then join the bottom-left and
          // top-right corners of the squares, otherwise top-left and bottom-right. A level or
          // upright segment gives 0, and the second pair suits it too.
          const bool downRight = (p1.x - p0.x) * (p1.y - p0.y) > 0;
          if (downRight) {
            view->DrawClippedLine(dc, previous.left, previous.bottom, h.left, h.bottom, &place.clip);
            view->DrawClippedLine(dc, previous.right, previous.top, h.right, h.top, &place.clip);
          } else {
            view->DrawClippedLine(dc, previous.left, previous.top, h.left, h.top, &place.clip);
            view->DrawClippedLine(dc, previous.right, previous.bottom, h.right, h.bottom, &place.clip);
          }
        }
        handles.push_back(Grown(h, 10));
      }
      previous = h;
    }
  }
  // The reach is at least 40 client pixels, so that thin lines can still be picked.
  BuildSegmentTables(std::max(penWidth, 40));
}

// Fills parallel tables with one entry per segment that has length. If the allocation caught here
// fails, built_ stays false and FindNearestSegment answers -1.
BOOL CDrawLineFrame::BuildSegmentTables(int tolerance) {
  // Squared once, so that the search needs no square root: 40 is kept as 1600.
  squaredTolerance = static_cast<double>(tolerance) * tolerance;
  FreeSegmentTables();
  const size_t n = clientPoints.size();
  try {
    if (failTableAllocation) throw std::bad_alloc();
    for (auto* v : {&segRight, &segBottom, &segLeft, &segTop, &segX0, &segY0, &segX1, &segY1}) v->reserve(n);
    slope.reserve(n);
    intercept.reserve(n);
  } catch (const std::bad_alloc&) {
    FreeSegmentTables();
    return FALSE;
  }
  segmentIndexOf_.clear();
  for (size_t i = 0; i < n && n >= 2; ++i) {
    const POINT a = clientPoints[i];
    // The modulo joins the last point to the first, which supplies the closing side that Draw left
    // out of clientPoints.
    const POINT b = clientPoints[(i + 1) % n];
    // Skipped segments make table positions and point indexes drift apart; segmentIndexOf_ records
    // the way back.
    if (a.x == b.x && a.y == b.y) continue;
    segX0.push_back(a.x), segY0.push_back(a.y), segX1.push_back(b.x), segY1.push_back(b.y);
    segLeft.push_back(std::min(a.x, b.x)), segRight.push_back(std::max(a.x, b.x));
    segTop.push_back(std::min(a.y, b.y)), segBottom.push_back(std::max(a.y, b.y));
    // An upright segment would divide by zero below. The search recognises both axis-parallel
    // cases by their coordinates and does not read these zeros.
    if (a.x == b.x || a.y == b.y) {
      slope.push_back(0);
      intercept.push_back(0);
    } else {
      const double s = static_cast<double>(b.y - a.y) / (b.x - a.x);
      slope.push_back(s);
      intercept.push_back(b.y - s * b.x);
    }
    segmentIndexOf_.push_back(static_cast<int>(i));
  }
  segmentCount = static_cast<int>(segX0.size());
  built_ = true;
  return TRUE;
}

// clientPoints is left alone, so HitBody, which does not use the tables, keeps working.
void CDrawLineFrame::FreeSegmentTables() {
  for (auto* v : {&segRight, &segBottom, &segLeft, &segTop, &segX0, &segY0, &segX1, &segY1}) {
    v->clear();
    v->shrink_to_fit();
  }
  slope.clear();
  slope.shrink_to_fit();
  intercept.clear();
  intercept.shrink_to_fit();
  segmentIndexOf_.clear();
  segmentCount = 0;
  built_ = false;
}

int CDrawLineFrame::FindNearestSegment(int x, int y) const {
  if (!built_) return -1;
  double best = std::numeric_limits<double>::max();
  int found = -1;
  for (int k = 0; k < segmentCount; ++k) {
    const double x0 = segX0[k], y0 = segY0[k], x1 = segX1[k], y1 = segY1[k];
    const double d0 = (x - x0) * (x - x0) + (y - y0) * (y - y0);
    const double d1 = (x - x1) * (x - x1) + (y - y1) * (y - y1);
    const double ends = std::min(d0, d1);
    double f = ends;
    if (x0 != x1 && y0 != y1) {
      const double s = slope[k];
      // Foot of the perpendicular. For the segment (0, 0) to (40, 40) and the point (30, 10), s is
      // 1, the foot is (20, 20), d is 20 and f becomes 400 / 2 = 200, against 1000 for either end.
      // If the foot lies outside the segment's box, the distance to the nearer end stands.
      const double fx = (x + s * (y - y0 + s * x0)) / (s * s + 1);
      const double fy = s * fx + y0 - s * x0;
      if (fx >= segLeft[k] && fx <= segRight[k] && fy >= segTop[k] && fy <= segBottom[k]) {
        const double d = intercept[k] + s * x - y;
        f = std::min(f, d * d / (s * s + 1));
      }
    } else if (x0 != x1) {
      if (x >= segLeft[k] && x <= segRight[k]) f = (y - segTop[k]) * static_cast<double>(y - segTop[k]);
    } else {
      if (y >= segTop[k] && y <= segBottom[k]) f = (x - x0) * (x - x0);
    }
    if (f < best) {
      best = f;
      found = k;
    }
  }
  // The limit is exclusive: with a tolerance of 40, a distance of exactly 40 is no hit.
  if (found < 0 || best >= squaredTolerance) return -1;
  return segmentIndexOf_[found];
}

// Walks consecutive client points only, without the closing side that the tables hold. The box
// test also bounds the sloped case below, which treats a segment as an endless line.
BOOL CDrawLineFrame::HitBody(int x, int y) const {
  if (!InRect(body, x, y)) return FALSE;
  const double zoom = view ? view->GetZoom() : 1.0;
  const int tolerance = std::max(static_cast<int>(penWidth * zoom), 40);
  for (size_t i = 0; i + 1 < clientPoints.size(); ++i) {
    const POINT a = clientPoints[i];
    const POINT b = clientPoints[i + 1];
    if (a.x == b.x) {
      const RECT r = Normalized(RECT{a.x, a.y, b.x, b.y});
      if (x >= r.left - tolerance && x <= r.right + tolerance && y >= r.top && y <= r.bottom) return TRUE;
    } else if (a.y == b.y) {
      const RECT r = Normalized(RECT{a.x, a.y, b.x, b.y});
      if (x >= r.left && x <= r.right && y >= r.top - tolerance && y <= r.bottom + tolerance) return TRUE;
    } else {
      // The gap is measured vertically. For (0, 0) to (100, 50) and x = 60, ly is 30, so with a
      // tolerance of 40 a y of 65 hits and 70 does not.
      const int ly = static_cast<int>(b.y + static_cast<double>(a.y - b.y) * (x - b.x) / (a.x - b.x));
      if (std::abs(y - ly) < tolerance) return TRUE;
    }
  }
  return FALSE;
}

// Bit 0 of the options field, not of the options passed to Draw, switches segment picking on.
int CDrawLineFrame::HitSegment(int x, int y) {
  if ((options & 1) == 0 || !InRect(body, x, y)) return -1;
  return FindNearestSegment(x, y);
}

// Where handles overlap, the lowest index wins.
int CDrawLineFrame::HitVertex(int x, int y) const {
  for (size_t i = 0; i < handles.size(); ++i)
    if (InRect(handles[i], x, y)) return static_cast<int>(i);
  return -1;
}

int CDrawPolyFrame::HitSegment(int x, int y) {
  if (!InRect(body, x, y)) return -1;
  return FindNearestSegment(x, y);
}

// ---- text frame ----

void CDrawTextFrame::SetPoints(const POINT* pts, int count) { points.assign(pts, pts + std::max(count, 0)); }

void CDrawTextFrame::SetPointArray(const std::vector<POINT>& pts, int count) {
  points.assign(pts.begin(), pts.begin() + std::clamp(count, 0, static_cast<int>(pts.size())));
}

// The angle uses absolute differences and the sign is put back at the end, so truncation pulls
// towards the start in both directions: a level side from x = 0 to 11 gives 5, and from 0 to -11
// gives -5.
POINT CDrawTextFrame::Midpoint(POINT from, POINT to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double a = std::atan2(std::fabs(dy), std::fabs(dx));
  const int length = static_cast<int>(std::sqrt(dx * dx + dy * dy));
  const int mx = static_cast<int>(std::cos(a) * length / 2);
  const int my = static_cast<int>(std::sin(a) * length / 2);
  return POINT{from.x + (dx < 0 ? -mx : mx), from.y + (dy < 0 ? -my : my)};
}

// Coinciding corners give no direction, so c2 is returned before the division. From (0, 0) through
// (30, 40) with distance 40, length is 50 and total 90, giving (54, 72).
POINT CDrawTextFrame::BeyondCorner(POINT c3, POINT c2, int distance) {
  const double dx = c2.x - c3.x;
  const double dy = c2.y - c3.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length <= 0) return c2;
  const double total = static_cast<int>(length) + distance;
  return POINT{c3.x + static_cast<int>(dx * total / length), c3.y + static_cast<int>(dy * total / length)};
}

void CDrawTextFrame::Draw(plat::HDC dc, const RECT* imageRect, const double* zoom, int, BOOL flag) {
  if (points.size() < 4 || !view) return;
  const Place place = PlaceOf(imageRect, zoom);
  Ink ink(dc, color);
  POINT c[4];
  DrawSides(dc, place, c);
  // Either union covers all four corners, so for a turned text body is the upright box around it.
  if (c[0].x == c[1].x || c[0].y == c[1].y)
    body = Union(Normalized(RECT{c[0].x, c[0].y, c[2].x, c[2].y}), Normalized(RECT{c[1].x, c[1].y, c[3].x, c[3].y}));
  else
    body = Union(Normalized(RECT{c[0].x, c[0].y, c[1].x, c[1].y}), Normalized(RECT{c[2].x, c[2].y, c[3].x, c[3].y}));
  auto square = [&](POINT p, int d) {
    RECT r = Around(p, d);
    view->DrawRectClipped(dc, &r, &place.clip, TRUE);
  };
  handles.clear();
  for (int i = 0; i < 4; ++i) {
    handles.push_back(Around(c[i], 10));
    square(c[i], 3);
  }
  const POINT left = Midpoint(c[3], c[0]);
  // Reuses the offset found on the opposite side, so both handles sit at the same place on
  // parallel sides, with the same rounding.
  const POINT right{c[2].x + (left.x - c[3].x), c[2].y + (left.y - c[3].y)};
  const POINT top = Midpoint(c[0], c[1]);
  const POINT bottom{c[3].x + (top.x - c[0].x), c[3].y + (top.y - c[0].y)};
  leftEdge = Around(left, 10);
  rightEdge = Around(right, 10);
  topEdge = Around(top, 10);
  bottomEdge = Around(bottom, 10);
  for (POINT m : {left, right, top, bottom}) square(m, 3);
  const POINT circle = flag ? ToClient(anchor, place) : BeyondCorner(c[3], c[2], 40);
  inner = Around(circle, 10);
  view->DrawEllipseClipped(dc, Around(circle, 6), &place.clip, FALSE);
  // The circle has radius 6 and its centre is 40 beyond the corner, so a line ending at 30 stops 4
  // pixels short of the rim.
  const POINT lineEnd = flag ? circle : BeyondCorner(c[3], c[2], 30);
  view->DrawClippedLine(dc, c[2].x, c[2].y, lineEnd.x, lineEnd.y, &place.clip);
}

}  // namespace kelda

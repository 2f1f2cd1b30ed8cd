// The main view's clipped figures: what the editing previews and markers draw with. Coordinates
// are client pixels and may lie far outside the client at high zoom; every figure is cut to the
// clip first, so that no row or segment outside it is walked. They draw with the context's
// selected pen, brush and raster operation.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/QUILLARNView.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Pens.h"

namespace kelda {
namespace {

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// x0 + (y - y0) (x1 - x0) / (y1 - y0) with a 64-bit product, rounded toward zero.
int64_t CrossAt(int64_t y, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return y1 == y0 ? x0 : x0 + (y - y0) * (x1 - x0) / (y1 - y0);
}

int Sign(int v) { return (v > 0) - (v < 0); }

// The convex polygon cut by one side of the inclusive clip: keep where inside(p), and put the
// crossings on the side (`vertical`: a side x = c, else y = c).
template <class Inside>
void ClipSide(std::vector<POINT>& poly, std::vector<POINT>& out, Inside inside, bool vertical, int c) {
  out.clear();
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const POINT a = poly[i], b = poly[(i + 1) % n];
    const bool ina = inside(a), inb = inside(b);
    if (ina) out.push_back(a);
    if (ina == inb) continue;
    if (vertical) out.push_back(POINT{c, static_cast<LONG>(CrossAt(c, a.y, a.x, b.y, b.x))});
    else out.push_back(POINT{static_cast<LONG>(CrossAt(c, a.x, a.y, b.x, b.y)), c});
  }
  poly.swap(out);
}

}  // namespace

void CQUILLARNView::ImageToClientRect(POINT* first, POINT* second, const POINT* origin, const double* zoom) const {
  const double factor = zoom ? *zoom : GetZoom();
  const POINT o = origin ? *origin : GetScrollOrigin();
  for (POINT* p : {first, second}) {
    if (!p) continue;
    ImageToZoomed(p, 1, &factor);
    p->x -= o.x;
    p->y -= o.y;
  }
}

BOOL CQUILLARNView::IsPointOutsideRect(const RECT& rect, int x, int y) {
  return x < rect.left || x > rect.right || y < rect.top || y > rect.bottom ? TRUE : FALSE;
}

void CQUILLARNView::DrawRectClipped(plat::HDC dc, RECT* rect, const RECT* clip, BOOL filled) {
  if (!dc || !rect) return;
  RECT& r = *rect;
  if (r.bottom == r.top || r.right == r.left) {
    DrawClippedLine(dc, r.left, r.top, r.right, r.bottom, clip);
    return;
  }
  if (filled) {
    NormalizeRect(r);
    const RECT box = Intersect(r, clip ? *clip : GetClientRect());
    if (!IsEmpty(box)) plat::Rectangle(dc, box.left, box.top, box.right, box.bottom);
    return;
  }
  DrawClippedLine(dc, r.left, r.top, r.right, r.top, clip);
  DrawClippedLine(dc, r.left, r.top, r.left, r.bottom, clip);
  DrawClippedLine(dc, r.left, r.bottom, r.right, r.bottom, clip);
  DrawClippedLine(dc, r.right, r.top, r.right, r.bottom, clip);
}

void CQUILLARNView::FillBrushSweep(plat::HDC dc, const RECT& from, const RECT& to, const RECT* clipRect) {
  if (!dc) return;
  RECT clip = clipRect ? *clipRect : GetClientRect();
  const bool same = from.left == to.left && from.top == to.top && from.right == to.right && from.bottom == to.bottom;
  if (same || from.left == to.left || from.right == to.right || from.top == to.top || from.bottom == to.bottom) {
    const RECT both = same ? from
                           : RECT{std::min(from.left, to.left), std::min(from.top, to.top),
                                  std::max(from.right, to.right), std::max(from.bottom, to.bottom)};
    const RECT box = Intersect(both, clip);
    if (!IsEmpty(box)) plat::Rectangle(dc, box.left, box.top, box.right, box.bottom);
    return;
  }
  const int dx = to.left - from.left, dy = to.top - from.top;
  const bool sameSign = Sign(dx) == Sign(dy);
  std::array<POINT, 6> hex;
  clip.right -= 1;
  clip.bottom -= 1;
  if (sameSign) {
    const RECT& u = dx > 0 ? from : to;  // upper-left
    const RECT& w = dx > 0 ? to : from;  // lower-right
    hex = {POINT{w.left, w.bottom}, POINT{u.left, u.bottom}, POINT{u.left, u.top},
           POINT{u.right, u.top},   POINT{w.right, w.top},   POINT{w.right, w.bottom}};
    // Missed by a slanted edge: the top-right one at the clip's bottom row left of the clip, or
    // the bottom-left one at its top row right of it.
    if (CrossAt(clip.bottom, hex[3].x, hex[3].y, hex[4].x, hex[4].y) < clip.left) return;
    if (CrossAt(clip.top, hex[1].x, hex[1].y, hex[0].x, hex[0].y) > clip.right) return;
  } else {
    const RECT& l = dx < 0 ? to : from;  // lower-left
    const RECT& r = dx < 0 ? from : to;  // upper-right
    hex = {POINT{l.right, l.bottom}, POINT{l.left, l.bottom}, POINT{l.left, l.top},
           POINT{r.left, r.top},     POINT{r.right, r.top},   POINT{r.right, r.bottom}};
    if (CrossAt(clip.top, hex[0].x, hex[0].y, hex[5].x, hex[5].y) < clip.left) return;
    if (CrossAt(clip.bottom, hex[2].x, hex[2].y, hex[3].x, hex[3].y) > clip.right) return;
  }
  // Missed altogether by the axis-parallel edges.
  const RECT hull{std::min(from.left, to.left), std::min(from.top, to.top), std::max(from.right, to.right),
                  std::max(from.bottom, to.bottom)};
  if (hull.right < clip.left || hull.left > clip.right || hull.bottom < clip.top || hull.top > clip.bottom) return;
  // Cut to the clip's four sides in turn; the crossings of the slanted edges slide along them.
  std::vector<POINT> poly(hex.begin(), hex.end()), scratch;
  poly.reserve(12);
  scratch.reserve(12);
  ClipSide(poly, scratch, [&](POINT p) { return p.x >= clip.left; }, true, clip.left);
  ClipSide(poly, scratch, [&](POINT p) { return p.x <= clip.right; }, true, clip.right);
  ClipSide(poly, scratch, [&](POINT p) { return p.y >= clip.top; }, false, clip.top);
  ClipSide(poly, scratch, [&](POINT p) { return p.y <= clip.bottom; }, false, clip.bottom);
  if (poly.size() >= 3) plat::Polygon(dc, poly.data(), static_cast<int>(poly.size()));
}

void CQUILLARNView::DrawEllipseClipped(plat::HDC dc, const RECT& box, const RECT* clipRect, BOOL filled) {
  if (!dc) return;
  if (box.bottom == box.top || box.right == box.left) {
    DrawClippedLine(dc, box.left, box.top, box.right, box.bottom, clipRect);
    return;
  }
  const RECT clip = Intersect(clipRect ? *clipRect : GetClientRect(), box);
  if (IsEmpty(clip)) return;
  const int a = (box.right - box.left) / 2, b = (box.bottom - box.top) / 2;
  const int cx = box.left + a, cy = box.top + b;
  const bool bottomInside = clip.bottom == box.bottom;
  const double a2 = static_cast<double>(a) * a, b2 = static_cast<double>(b) * b;
  // Half width of a row; a box one pixel high (b = 0) has its one row at the full half width.
  auto half = [&](int y) {
    if (b == 0) return a;
    const double d = static_cast<double>(y - cy);
    return static_cast<int>(std::trunc(std::sqrt(std::max(0.0, (1.0 - d * d / b2) * a2))));
  };
  if (filled) {
    for (int y = clip.top; y < clip.bottom; ++y) {
      const int t = half(y);
      DrawClippedLine(dc, cx - t, y, cx + t, y, &clip);
    }
    return;
  }
  struct Arc {
    std::vector<POINT> points;
    int previous;
  };
  Arc arcs[2] = {{{}, cx}, {{}, cx}};
  auto flush = [dc](Arc& arc) {
    if (!arc.points.empty()) {
      plat::MoveToEx(dc, arc.points[0].x, arc.points[0].y, nullptr);
      for (size_t i = 1; i < arc.points.size(); ++i) plat::LineTo(dc, arc.points[i].x, arc.points[i].y);
    }
    arc.points.clear();
  };
  for (int y = clip.top; y < clip.bottom; ++y) {
    const int t = half(y);
    const bool last = y == clip.bottom - 1;
    for (int side = 0; side < 2; ++side) {
      Arc& arc = arcs[side];
      const int x = side == 0 ? cx - t : cx + t;
      if (IsPointOutsideRect(clip, x, y) && IsPointOutsideRect(clip, arc.previous, y)) {
        if (last && bottomInside && !IsPointOutsideRect(clip, cx, y)) {
          arc.points.push_back(POINT{x, y});
          arc.points.push_back(POINT{cx, y});
        }
        flush(arc);
      } else {
        if (arc.points.empty() && y > clip.top) arc.points.push_back(POINT{arc.previous, y - 1});
        arc.points.push_back(POINT{x, y});
        if (last) {
          if (bottomInside) arc.points.push_back(POINT{cx, y});
          flush(arc);
        }
      }
      arc.previous = x;
    }
  }
}

void CQUILLARNView::DrawPolygonClipped(plat::HDC dc, const POINT* points, int count, const RECT* clipRect,
                                       BOOL filled) {
  if (!dc || !points || count < 2) return;
  if (!filled) {
    for (int i = 0; i + 1 < count; ++i)
      DrawClippedLine(dc, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, clipRect);
    return;
  }
  const RECT clip = clipRect ? *clipRect : GetClientRect();
  std::vector<int64_t>& xs = polygonCrossings_;
  // The direction the outline arrives with at its first point: that of the last edge that moves
  // vertically.
  int arriving = 0;
  for (int i = count - 2; i >= 0 && !arriving; --i) arriving = Sign(points[i + 1].y - points[i].y);
  for (int y = clip.top; y < clip.bottom; ++y) {
    xs.clear();
    int previous = arriving;
    for (int i = 0; i + 1 < count; ++i) {
      const POINT p = points[i], q = points[i + 1];
      if (p.x == q.x && p.y == q.y) continue;
      if ((p.y < y && q.y < y) || (p.y > y && q.y > y)) continue;
      const int direction = Sign(q.y - p.y);
      if (direction == 0) continue;  // a horizontal edge on the row never counts
      if (p.y == y) {
        // Its start is the end of the edge before: it counts again only where the outline turns.
        const bool turns = previous != 0 && previous != direction;
        previous = direction;
        if (!turns) continue;
      } else {
        previous = direction;
      }
      const POINT& l = p.x <= q.x ? p : q;
      const POINT& r = p.x <= q.x ? q : p;
      const int64_t x = l.x == r.x ? l.x : CrossAt(y, l.x, l.y, r.x, r.y);
      xs.insert(std::lower_bound(xs.begin(), xs.end(), x), x);
    }
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Crossings far outside are pulled to just beyond the clip, which keeps the same pixels.
      const int x0 = static_cast<int>(std::clamp<int64_t>(xs[k], clip.left - 1, clip.right + 1));
      const int x1 = static_cast<int>(std::clamp<int64_t>(xs[k + 1], clip.left - 1, clip.right + 1));
      DrawClippedLine(dc, x0, y, x1, y, &clip);
    }
  }
}

void CQUILLARNView::DrawTransparentBitmap(plat::HDC dc, int x, int y, int width, int height, plat::HBITMAP bitmap,
                                          int xSrc, int ySrc, COLORREF transparent, const void* /*palette*/) {
  if (!dc || !bitmap || width <= 0 || height <= 0) return;
  // Never a palette device here: no palette is selected or realised.
  plat::UniqueDC imageDC(plat::CreateCompatibleDC(dc));
  plat::UniqueDC maskDC(plat::CreateCompatibleDC(dc));
  plat::UniqueDC sourceDC(plat::CreateCompatibleDC(dc));
  if (!imageDC || !maskDC || !sourceDC) return;
  plat::UniqueBitmap image(plat::CreateCompatibleBitmap(dc, width, height));
  plat::UniqueBitmap mask(plat::CreateBitmap(width, height, 1, 1, nullptr));
  if (!image || !mask) return;
  {
    plat::CSelectBitmap holdImage(imageDC.get(), image.get());
    plat::CSelectBitmap holdSource(sourceDC.get(), bitmap);
    plat::CSelectBitmap holdMask(maskDC.get(), mask.get());
    if (!holdImage.Selected() || !holdSource.Selected() || !holdMask.Selected()) return;
    plat::BitBlt(imageDC.get(), 0, 0, width, height, sourceDC.get(), xSrc, ySrc, plat::SRCCOPY);
    plat::SetBkColor(imageDC.get(), transparent);
    plat::BitBlt(maskDC.get(), 0, 0, width, height, imageDC.get(), 0, 0, plat::SRCCOPY);
    plat::SetBkColor(imageDC.get(), RGB(0, 0, 0));
    plat::SetTextColor(imageDC.get(), RGB(255, 255, 255));
    plat::BitBlt(imageDC.get(), 0, 0, width, height, maskDC.get(), 0, 0, plat::SRCAND);
    plat::SetBkColor(dc, RGB(255, 255, 255));
    plat::SetTextColor(dc, RGB(0, 0, 0));
    plat::BitBlt(dc, x, y, width, height, maskDC.get(), 0, 0, plat::SRCAND);
    plat::BitBlt(dc, x, y, width, height, imageDC.get(), 0, 0, plat::SRCPAINT);
  }
}

}  // namespace kelda

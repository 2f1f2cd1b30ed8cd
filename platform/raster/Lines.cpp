/*
 * Draws one-pixel outlines by reading each pixel, combining it with the pen value and writing it
 * back. The public functions refuse a null context or an operation CombineRop2 has no case for,
 * then take the context's surface, turn the colour into a pixel value and walk the shape's pixels
 * through Plot. Because the XOR operations undo themselves on a second visit, the ellipse and
 * rectangle code takes care to plot a pixel once per call. Running out of memory is reported as
 * false.
 */
#include "platform/raster/Lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <set>
#include <utility>

namespace plat {
namespace {

bool KnownRop2(int rop2) {
  return rop2 == R2_NOT || rop2 == R2_XORPEN || rop2 == R2_NOTXORPEN || rop2 == R2_COPYPEN;
}

// On a 1-bit surface pure white alone counts as white; 0xFEFFFF already draws as black.
uint32_t PenValue(const CBitmap& bm, COLORREF color) {
  if (bm.IsMono()) return (color & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFu : 0u;
  return ColorToValue(color);
}

// Clipping happens here pixel by pixel, so callers may pass coordinates outside the surface.
void Plot(CBitmap& bm, int x, int y, uint32_t pen, int rop2) {
  if (x < 0 || y < 0 || x >= bm.Width() || y >= bm.Height()) return;
  bm.SetValue(x, y, CombineRop2(bm.GetValue(x, y), pen, rop2, bm.IsMono()));
}

}  // namespace

uint32_t CombineRop2(uint32_t dst, uint32_t pen, int rop2, bool mono) {
  uint32_t v = dst;
  switch (rop2) {
    case R2_NOT: v = ~dst; break;
    case R2_XORPEN: v = dst ^ pen; break;
    case R2_NOTXORPEN: v = ~(dst ^ pen); break;
    case R2_COPYPEN: v = pen; break;
    default: break;
  }
  // The complementing operations also set the top byte, so it must go before the mono test:
  // ~0xFFFFFF is 0xFF000000, which would otherwise count as white instead of black.
  v &= 0xFFFFFF;
  if (mono) v = v ? 0xFFFFFFu : 0u;
  return v;
}

namespace {

bool Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int rop2, bool dotted) {
  if (!dc || !KnownRop2(rop2)) return false;
  try {
    CBitmap& bm = dc->Surface();
    const uint32_t pen = PenValue(bm, color);
    // Bresenham, stopping one step short of the end point.
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    // From (0, 0) to (3, 1) err starts at 2 and the pixels are (0, 0), (1, 0), (2, 1). Equal end
    // points draw nothing. Clipped pixels still advance step, so dots keep their phase from the
    // start point.
    for (int step = 0; x != x2 || y != y2; ++step) {
      if (!dotted || step % 2 == 0) Plot(bm, x, y, pen, rop2);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int rop2) {
  return Line(dc, x1, y1, x2, y2, color, rop2, false);
}

bool DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int rop2) {
  return Line(dc, x1, y1, x2, y2, color, rop2, true);
}

bool DrawEllipse(HDC dc, const RECT& box, COLORREF color, int rop2) {
  if (!dc || !KnownRop2(rop2)) return false;
  if (box.right <= box.left || box.bottom <= box.top) return true;
  try {
    CBitmap& bm = dc->Surface();
    const uint32_t pen = PenValue(bm, color);
    // Centre and radii are measured between pixel centres: a box from 0 to 5 has centre 2 and
    // radius 2.
    const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
    const double a = (box.right - box.left - 1) / 2.0, b = (box.bottom - box.top - 1) / 2.0;
    // Sampled by columns and by rows, so that steep and flat parts both stay connected; the set
    // keeps each pixel once.
    std::set<std::pair<int, int>> points;
    // Half the chord at distance d from the centre; max stops rounding from giving sqrt a negative
    // number, and a zero radius gives 0.
    auto half = [](double r, double d) { return r > 0 ? r * std::sqrt(std::max(0.0, 1.0 - d * d / (r * r))) : 0.0; };
    for (int x = box.left; x < box.right; ++x) {
      // The offset is rescaled to b's units, so half works as on a circle of radius b.
      const double dy = half(b, a > 0 ? (x - cx) * b / a : 0.0);
      points.emplace(x, static_cast<int>(std::lround(cy - dy)));
      points.emplace(x, static_cast<int>(std::lround(cy + dy)));
    }
    for (int y = box.top; y < box.bottom; ++y) {
      const double dx = half(a, b > 0 ? (y - cy) * a / b : 0.0);
      points.emplace(static_cast<int>(std::lround(cx - dx)), y);
      points.emplace(static_cast<int>(std::lround(cx + dx)), y);
    }
    for (const auto& [x, y] : points) Plot(bm, x, y, pen, rop2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool FrameRectangle(HDC dc, const RECT& r, COLORREF color, int rop2) {
  if (!dc || !KnownRop2(rop2)) return false;
  if (r.right <= r.left || r.bottom <= r.top) return true;
  try {
    CBitmap& bm = dc->Surface();
    const uint32_t pen = PenValue(bm, color);
    const int right = r.right - 1, bottom = r.bottom - 1;
    for (int x = r.left; x <= right; ++x) {
      Plot(bm, x, r.top, pen, rop2);
      // In a box one pixel high both rows coincide, and a second XOR would erase the first.
      if (bottom != r.top) Plot(bm, x, bottom, pen, rop2);
    }
    // The corners were plotted with the rows, so the columns leave them out.
    for (int y = r.top + 1; y < bottom; ++y) {
      Plot(bm, r.left, y, pen, rop2);
      if (right != r.left) Plot(bm, right, y, pen, rop2);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace plat

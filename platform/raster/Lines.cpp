#include "platform/raster/Lines.h"

#include <cstdlib>
#include <new>

namespace plat {
namespace {

bool KnownRop2(int rop2) {
  return rop2 == R2_NOT || rop2 == R2_XORPEN || rop2 == R2_NOTXORPEN || rop2 == R2_COPYPEN;
}

uint32_t PenValue(const CBitmap& bm, COLORREF color) {
  if (bm.IsMono()) return (color & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFu : 0u;
  return ColorToValue(color);
}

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
  v &= 0xFFFFFF;
  if (mono) v = v ? 0xFFFFFFu : 0u;
  return v;
}

bool DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int rop2) {
  if (!dc || !KnownRop2(rop2)) return false;
  try {
    CBitmap& bm = dc->Surface();
    const uint32_t pen = PenValue(bm, color);
    // Bresenham, stopping one step short of the end point.
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    while (x != x2 || y != y2) {
      Plot(bm, x, y, pen, rop2);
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

bool FrameRectangle(HDC dc, const RECT& r, COLORREF color, int rop2) {
  if (!dc || !KnownRop2(rop2)) return false;
  if (r.right <= r.left || r.bottom <= r.top) return true;
  try {
    CBitmap& bm = dc->Surface();
    const uint32_t pen = PenValue(bm, color);
    const int right = r.right - 1, bottom = r.bottom - 1;
    for (int x = r.left; x <= right; ++x) {
      Plot(bm, x, r.top, pen, rop2);
      if (bottom != r.top) Plot(bm, x, bottom, pen, rop2);
    }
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

/*
 * Keeps a context's pen, brush, raster operation and current position, and draws lines, rectangles
 * and polygons with them. An empty pen or brush slot stands for the stock black pen or white
 * brush, so drawing works before anything is selected. Fills, rectangle frames and wide lines are
 * reduced to horizontal runs written by Span, while thin and dotted lines go to DrawLine and
 * DrawDottedLine. Selecting an object counts it as held, and deletion is refused until it has been
 * replaced in its context.
 */
#include "platform/raster/Pens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace plat {
namespace {

// The stock objects are function statics shared by every context, which is why Delete must refuse
// them. An unlisted value yields the black pen here; GetStockPen filters such values out first.
CPen& StockPen(int which) {
  static CPen black(PS_SOLID, 1, RGB(0, 0, 0), true);
  static CPen white(PS_SOLID, 1, RGB(255, 255, 255), true);
  static CPen none(PS_NULL, 1, RGB(0, 0, 0), true);
  return which == WHITE_PEN ? white : which == NULL_PEN ? none : black;
}

CBrush& StockBrush(int which) {
  static CBrush white(false, RGB(255, 255, 255), true);
  static CBrush black(false, RGB(0, 0, 0), true);
  static CBrush none(true, RGB(0, 0, 0), true);
  return which == BLACK_BRUSH ? black : which == NULL_BRUSH ? none : white;
}

const CPen& PenOf(HDC dc) { return dc->pen_ ? *dc->pen_ : StockPen(BLACK_PEN); }
const CBrush& BrushOf(HDC dc) { return dc->brush_ ? *dc->brush_ : StockBrush(WHITE_BRUSH); }

uint32_t ValueOf(const CBitmap& bm, COLORREF color) {
  if (bm.IsMono()) return (color & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFu : 0u;
  return ColorToValue(color);
}

// Pixels [x0, x1) of row y combined with `value` by the operation; clipped to the surface.
void Span(CBitmap& bm, int y, int x0, int x1, uint32_t value, int rop2) {
  // Callers rely on this clipping and pass rows and columns outside the surface; an empty or
  // reversed run draws nothing.
  if (y < 0 || y >= bm.Height()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, bm.Width());
  if (x0 >= x1) return;
  if (bm.IsMono()) {
    for (int x = x0; x < x1; ++x) bm.SetValue(x, y, CombineRop2(bm.GetValue(x, y), value, rop2, true));
    return;
  }
  // Colour rows hold four bytes a pixel, so the run is changed in place. The results must match
  // CombineRop2 without mono, including the cleared top byte.
  BYTE* p = bm.Row(y) + static_cast<int64_t>(x0) * 4;
  const int n = x1 - x0;
  auto each = [&](auto f) {
    for (int i = 0; i < n; ++i, p += 4) {
      uint32_t d;
      std::memcpy(&d, p, 4);
      d = f(d) & 0xFFFFFFu;
      std::memcpy(p, &d, 4);
    }
  };
  switch (rop2) {
    case R2_COPYPEN: each([value](uint32_t) { return value; }); break;
    case R2_XORPEN: each([value](uint32_t d) { return d ^ value; }); break;
    case R2_NOTXORPEN: each([value](uint32_t d) { return ~(d ^ value); }); break;
    case R2_NOT: each([](uint32_t d) { return ~d; }); break;
    default: break;
  }
}

bool KnownRop2(int rop2) {
  return rop2 == R2_NOT || rop2 == R2_XORPEN || rop2 == R2_NOTXORPEN || rop2 == R2_COPYPEN;
}

// Every pixel within half the pen's width of the segment, each once, row by row.
void WideLine(CBitmap& bm, double x1, double y1, double x2, double y2, int width, uint32_t value, int rop2) {
  // The shape is the union of a disc at each end and the rectangle between them. It is convex, so
  // one interval lo .. hi describes each row and no pixel is combined twice. With width 3 and both
  // ends at (5, 5), r is 1.5 and row 5 spans 3.5 .. 6.5, which gives pixels 4, 5 and 6.
  const double r = width / 2.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::hypot(dx, dy);
  // The normal to the segment, scaled to r, gives the rectangle's corners. A zero-length segment
  // has no direction, so only the discs are drawn.
  const double nx = len > 0 ? -dy / len * r : 0, ny = len > 0 ? dx / len * r : 0;
  const double quad[4][2] = {{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
  const int top = std::max(0, static_cast<int>(std::floor(std::min(y1, y2) - r)));
  const int bottom = std::min(bm.Height() - 1, static_cast<int>(std::ceil(std::max(y1, y2) + r)));
  for (int y = top; y <= bottom; ++y) {
    double lo = 1e300, hi = -1e300;
    // The pointer picks the end's x, and comparing it with &x1 finds the matching y.
    for (const auto* c : {&x1, &x2}) {
      const double cy = c == &x1 ? y1 : y2;
      const double d = r * r - (y - cy) * (y - cy);
      if (d < 0) continue;
      const double h = std::sqrt(d);
      lo = std::min(lo, *c - h);
      hi = std::max(hi, *c + h);
    }
    for (int i = 0; i < 4 && len > 0; ++i) {
      const double* a = quad[i];
      const double* b = quad[(i + 1) % 4];
      // A positive product means both corners lie on the same side of the row, so this edge does
      // not reach it.
      if ((a[1] - y) * (b[1] - y) > 0) continue;
      // A level edge lying on the row contributes both ends; the interpolation below would divide
      // by zero.
      if (a[1] == b[1]) {
        lo = std::min({lo, a[0], b[0]});
        hi = std::max({hi, a[0], b[0]});
        continue;
      }
      const double x = a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    if (lo > hi) continue;
    // Very distant ends are brought near the surface before the conversion to int, and Span does
    // the exact clipping.
    const double left = std::max(lo, -1.0), right = std::min(hi, static_cast<double>(bm.Width()));
    Span(bm, y, static_cast<int>(std::ceil(left)), static_cast<int>(std::floor(right)) + 1, value, rop2);
  }
}

// A null pen succeeds without drawing. A dotted pen is one pixel wide whatever its width. Wide
// lines have round ends that cover the end point, unlike thin ones, which leave it out.
bool PenLine(HDC dc, CBitmap& bm, int x1, int y1, int x2, int y2) {
  const CPen& pen = PenOf(dc);
  if (pen.IsNull()) return true;
  if (pen.Width() > 1 && pen.Style() != PS_DOT) {
    WideLine(bm, x1, y1, x2, y2, pen.Width(), ValueOf(bm, pen.Color()), dc->rop2_);
    return true;
  }
  return pen.Style() == PS_DOT ? DrawDottedLine(dc, x1, y1, x2, y2, pen.Color(), dc->rop2_)
                               : DrawLine(dc, x1, y1, x2, y2, pen.Color(), dc->rop2_);
}

// A pen or brush is deleted only when no context holds it and it is not a stock object.
template <class T>
BOOL Delete(T* object) {
  if (!object || object->IsStock() || object->selections_ > 0) return FALSE;
  delete object;
  return TRUE;
}

// Puts `object` into the context's slot; the previous one (a stock one for an empty slot) back.
template <class T>
T* Select(T*& slot, T* object, T* previous) {
  // The old object is released before the new one is counted, so selecting the same object again
  // leaves its count unchanged. The caller works out previous before the slot is overwritten.
  if (slot) --slot->selections_;
  ++object->selections_;
  slot = object;
  return previous;
}

}  // namespace

HPEN CreatePen(int style, int width, COLORREF color) { return new (std::nothrow) CPen(style, width, color); }
HBRUSH CreateSolidBrush(COLORREF color) { return new (std::nothrow) CBrush(false, color); }

HPEN GetStockPen(int which) {
  if (which != WHITE_PEN && which != BLACK_PEN && which != NULL_PEN) return nullptr;
  return &StockPen(which);
}

HBRUSH GetStockBrush(int which) {
  if (which != WHITE_BRUSH && which != BLACK_BRUSH && which != NULL_BRUSH) return nullptr;
  return &StockBrush(which);
}

BOOL DeleteObject(HPEN pen) { return Delete(pen); }
BOOL DeleteObject(HBRUSH brush) { return Delete(brush); }
HPEN SelectObject(HDC dc, HPEN pen) { return dc && pen ? Select(dc->pen_, pen, GetCurrentPen(dc)) : nullptr; }
HBRUSH SelectObject(HDC dc, HBRUSH brush) {
  return dc && brush ? Select(dc->brush_, brush, GetCurrentBrush(dc)) : nullptr;
}

HPEN GetCurrentPen(HDC dc) { return dc ? (dc->pen_ ? dc->pen_ : &StockPen(BLACK_PEN)) : nullptr; }
HBRUSH GetCurrentBrush(HDC dc) { return dc ? (dc->brush_ ? dc->brush_ : &StockBrush(WHITE_BRUSH)) : nullptr; }

// An unknown operation returns 0 and leaves the current one in force.
int SetROP2(HDC dc, int rop2) {
  if (!dc || !KnownRop2(rop2)) return 0;
  const int previous = dc->rop2_;
  dc->rop2_ = rop2;
  return previous;
}

int GetROP2(HDC dc) { return dc ? dc->rop2_ : 0; }

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!dc) return FALSE;
  if (previous) *previous = dc->position_;
  dc->position_ = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (!dc) return FALSE;
  const POINT from = dc->position_;
  // The position moves before drawing, so it advances even with a null pen or after a failure, and
  // the next LineTo starts from here.
  dc->position_ = POINT{x, y};
  try {
    return PenLine(dc, dc->Surface(), from.x, from.y, x, y) ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  try {
    CBitmap& bm = dc->Surface();
    const CPen& pen = PenOf(dc);
    const CBrush& brush = BrushOf(dc);
    const int rop2 = dc->rop2_;
    // Without a pen the fill ends one pixel earlier on the right and at the bottom: 0, 0, 10, 10
    // fills columns and rows 0 to 8.
    if (pen.IsNull()) {
      if (!brush.IsNull())
        for (int y = top; y < bottom - 1; ++y) Span(bm, y, left, right - 1, ValueOf(bm, brush.Color()), rop2);
      return TRUE;
    }
    const int w = pen.Width();
    // The frame's outer bounds: the rectangle itself inside the frame, else centred on its edges.
    int l = left, t = top, r = right, b = bottom;
    // With left 10 and width 3, l becomes 9 and the frame covers columns 9 to 11. An even width
    // puts its extra pixel to the right and below: width 4 covers 9 to 12.
    if (pen.Style() != PS_INSIDEFRAME && w > 1) {
      l -= (w - 1) / 2, t -= (w - 1) / 2;
      r += w / 2, b += w / 2;
    }
    const int il = l + w, it = t + w, ir = r - w, ib = b - w;
    const uint32_t penValue = ValueOf(bm, pen.Color());
    // When the frame leaves no interior, whole rows are drawn in one run; separate left and right
    // runs would overlap and cancel under XOR.
    const bool hollow = il >= ir || it >= ib;
    // Limits the loop to rows near the surface, however large the rectangle is.
    const int first = std::max(t, -1), last = std::min(b, bm.Height() + 1);
    for (int y = first; y < last; ++y) {
      if (hollow || y < it || y >= ib) {
        Span(bm, y, l, r, penValue, rop2);
        continue;
      }
      Span(bm, y, l, il, penValue, rop2);
      if (!brush.IsNull()) Span(bm, y, il, ir, ValueOf(bm, brush.Color()), rop2);
      Span(bm, y, ir, r, penValue, rop2);
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

// Fills by the even-odd rule, pairing the sorted edge crossings of each row, then draws the
// outline over the fill. Two points have no interior and get the outline only.
BOOL Polygon(HDC dc, const POINT* points, int count) {
  if (!dc || !points || count < 2) return FALSE;
  try {
    CBitmap& bm = dc->Surface();
    const CBrush& brush = BrushOf(dc);
    if (!brush.IsNull() && count >= 3) {
      int top = points[0].y, bottom = points[0].y;
      for (int i = 1; i < count; ++i) top = std::min(top, points[i].y), bottom = std::max(bottom, points[i].y);
      top = std::max(top, 0);
      bottom = std::min(bottom, bm.Height());
      const uint32_t value = ValueOf(bm, brush.Color());
      std::vector<double> xs;
      for (int y = top; y < bottom; ++y) {
        xs.clear();
        for (int i = 0; i < count; ++i) {
          const POINT a = points[i], b = points[(i + 1) % count];
          if (a.y == b.y) continue;
          const int lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
          // The lower end of an edge is left out, so a vertex where one edge ends and the next
          // goes on down counts once and the crossings stay paired.
          if (y < lo || y >= hi) continue;
          xs.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
          const double x0 = std::clamp(xs[k], -1.0, bm.Width() + 1.0);
          const double x1 = std::clamp(xs[k + 1], -1.0, bm.Width() + 1.0);
          // Rounding both ends up makes the run half-open: crossings at 0 and 4 fill pixels 0 to
          // 3, and the outline adds column 4.
          Span(bm, y, static_cast<int>(std::ceil(x0)), static_cast<int>(std::ceil(x1)), value, dc->rop2_);
        }
      }
    }
    // The modulo closes the figure from the last point to the first. Each thin edge omits its end
    // point, which the next edge draws as its start.
    for (int i = 0; i < count; ++i) {
      const POINT a = points[i], b = points[(i + 1) % count];
      PenLine(dc, bm, a.x, a.y, b.x, b.y);
    }
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

}  // namespace plat

#pragma once
// The pen, brush, raster operation and current position a device context holds, and the figures
// drawn with them as GDI draws them:
//  - LineTo draws from the current position and leaves its end point out; a pen wider than one
//    pixel paints every pixel within half its width of the segment, each once.
//  - Rectangle(l, t, r, b) covers [l, r) x [t, b): the pen's frame, the brush inside it. Without a
//    pen the brush covers [l, r - 1) x [t, b - 1). PS_INSIDEFRAME keeps a wide frame inside the
//    rectangle; PS_SOLID centres it on the edges.
//  - Polygon fills with the alternate rule (a pixel is inside when its top-left corner point is,
//    left and top edges included, right and bottom excluded) and then draws the closed outline
//    with the pen, so that its right and bottom edges are covered by the pen only.
// The DC's binary raster operation (SetROP2) applies to the pen and the brush alike, so that a
// figure drawn twice with R2_XORPEN, R2_NOTXORPEN or R2_NOT leaves the surface byte for byte.

#include <memory>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Lines.h"

namespace plat {

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

class CPen {
 public:
  CPen(int style, int width, COLORREF color, bool stock = false)
      : style_(style), width_(width < 1 ? 1 : width), color_(color), stock_(stock) {}
  int Style() const { return style_; }
  int Width() const { return width_; }
  COLORREF Color() const { return color_; }
  bool IsNull() const { return style_ == PS_NULL; }
  bool IsStock() const { return stock_; }
  int selections_ = 0;

 private:
  int style_;
  int width_;
  COLORREF color_;
  bool stock_;
};

class CBrush {
 public:
  CBrush(bool null, COLORREF color, bool stock = false) : null_(null), color_(color), stock_(stock) {}
  bool IsNull() const { return null_; }
  COLORREF Color() const { return color_; }
  bool IsStock() const { return stock_; }
  int selections_ = 0;

 private:
  bool null_;
  COLORREF color_;
  bool stock_;
};

using HPEN = CPen*;
using HBRUSH = CBrush*;

// Null when memory runs out. A width below 1 is 1.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// The stock pens and brushes (never deleted); null for another index.
HPEN GetStockPen(int which);
HBRUSH GetStockBrush(int which);
// False for a stock object or one still selected into a context.
BOOL DeleteObject(HPEN pen);
BOOL DeleteObject(HBRUSH brush);
// The previous selection; null (and nothing changed) for a null context or object.
HPEN SelectObject(HDC dc, HPEN pen);
HBRUSH SelectObject(HDC dc, HBRUSH brush);
HPEN GetCurrentPen(HDC dc);
HBRUSH GetCurrentBrush(HDC dc);

// The previous operation; 0 (nothing changed) for a null context or an unknown operation.
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);

// CSelectObject<HPEN> and CSelectObject<HBRUSH> (Gdi.h) select them for a scope.


struct PenDeleter {
  void operator()(CPen* pen) const { DeleteObject(pen); }
};
struct BrushDeleter {
  void operator()(CBrush* brush) const { DeleteObject(brush); }
};
using UniquePen = std::unique_ptr<CPen, PenDeleter>;
using UniqueBrush = std::unique_ptr<CBrush, BrushDeleter>;

}  // namespace plat

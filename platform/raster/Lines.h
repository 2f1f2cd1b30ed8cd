#pragma once
// Lines and rectangle outlines drawn with a binary raster operation of the pen, so that a rubber
// band or a preview frame drawn twice with R2_NOTXORPEN (or R2_XORPEN, R2_NOT) leaves the surface
// byte for byte as it was. A line omits its last pixel, as GDI's do.

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"

namespace plat {

// Binary raster operations of a pen.
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_COPYPEN = 13;

// One pixel value combined with the pen by the operation (values as CBitmap::GetValue).
uint32_t CombineRop2(uint32_t dst, uint32_t pen, int rop2, bool mono);

// A one-pixel line from (x1, y1) to (x2, y2), the end point left out; clipped to the surface.
// False for a null context or an unknown operation.
bool DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int rop2);
// The same line with a dotted pen: every other pixel of it, starting with the first.
bool DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int rop2);
// The outline of the ellipse inscribed in [left, right) x [top, bottom), each pixel touched once,
// so that an XOR outline drawn twice restores the surface.
bool DrawEllipse(HDC dc, const RECT& box, COLORREF color, int rop2);
// The outline of the rectangle [left, right) x [top, bottom), each pixel touched once.
bool FrameRectangle(HDC dc, const RECT& rect, COLORREF color, int rop2);

}  // namespace plat

/*
 * Stores pixels top-down in one zeroed block, so a new bitmap is black, and converts between
 * stored bytes and colour values. GetPixel and SetPixel go through GetValue and SetValue, which
 * know the layout. Coordinates are not checked and must lie inside the bitmap.
 */
#include "platform/raster/Bitmap.h"

#include <cstddef>

namespace plat {

CBitmap::CBitmap(int width, int height, int bitsPixel)
    : width_(width < 1 ? 1 : width), height_(height < 1 ? 1 : height), bitsPixel_(bitsPixel == 1 ? 1 : 32) {
  // A mono row of 17 pixels takes (17 + 15) / 16 * 2 = 4 bytes. The 64-bit sums keep wide rows
  // from overflowing.
  stride_ = bitsPixel_ == 1 ? (int64_t{width_} + 15) / 16 * 2 : int64_t{width_} * 4;
  bits_.assign(static_cast<size_t>(stride_ * height_), 0);
}

uint32_t CBitmap::GetValue(int x, int y) const {
  const BYTE* row = Row(y);
  // Pixel 10 is bit 0x20 of byte 1.
  if (IsMono()) return (row[x >> 3] & (0x80 >> (x & 7))) ? 0x00FFFFFFu : 0u;
  const BYTE* p = row + int64_t{x} * 4;
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
}

void CBitmap::SetValue(int x, int y, uint32_t value) {
  BYTE* row = Row(y);
  if (IsMono()) {
    const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
    // The lowest bit alone decides, so 0x0000FF sets the pixel and 0xFF0000 clears it.
    if (value & 1)
      row[x >> 3] |= bit;
    else
      row[x >> 3] &= static_cast<BYTE>(~bit);
    return;
  }
  BYTE* p = row + int64_t{x} * 4;
  p[0] = static_cast<BYTE>(value);
  p[1] = static_cast<BYTE>(value >> 8);
  p[2] = static_cast<BYTE>(value >> 16);
  p[3] = 0;
}

COLORREF CBitmap::GetPixel(int x, int y) const { return ValueToColor(GetValue(x, y)); }

void CBitmap::SetPixel(int x, int y, COLORREF color) {
  if (IsMono()) {
    // A colour lands on a 1-bit bitmap as white only when it is white.
    SetValue(x, y, (color & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFu : 0u);
    return;
  }
  SetValue(x, y, ColorToValue(color));
}

}  // namespace plat

/*
 * Init runs each palette colour through AdjustPixel and FindIndex once and stores the result in a
 * table, so that ConvertLine costs one lookup per pixel.
 */
#include "imageops/256ColorTo256Color.h"

#include <new>

#include "imageops/ByteMap.h"

namespace imgops {

BOOL C256ColorTo256Color::Init(const ConvertDepthInfo* info) {
  if (!CFullColorTo256Color::Init(info)) return FALSE;
  // A repeated Init overwrites the table it already has, as the size is fixed.
  if (!remap_) {
    remap_.reset(new (std::nothrow) BYTE[256]);
    if (!remap_) return FALSE;
  }
  for (int k = 0; k < 256; ++k) {
    int red = palette_[k].rgbRed, green = palette_[k].rgbGreen, blue = palette_[k].rgbBlue;
    AdjustPixel(red, green, blue);
    remap_[k] = static_cast<BYTE>(FindIndex(red, green, blue, 1));
  }
  return TRUE;
}

int C256ColorTo256Color::ConvertLine(BYTE* dst, const BYTE* src) {
  if (!remap_) return 0;
  if (width <= 0) return 0;
  MapBytes(dst, src, width, remap_.get());
  return width;
}

}  // namespace imgops

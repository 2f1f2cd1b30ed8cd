/*
 * Expands rows of 1-bit or 8-bit palette pixels to 24-bit blue, green, red; Init must succeed
 * before ConvertLine runs.
 */
#include "imageops/24BppColor.h"

#include <algorithm>

#include "imageops/BitRow.h"

namespace imgops {

BOOL C24BppColor::Init(const ConvertDepthInfo* info) {
  if (info == nullptr || info->palette == nullptr) return FALSE;
  height = info->height;
  width = info->width;
  bitsPerPixel = info->bitsPerPixel;
  // A caller that gives no count means the whole palette of the depth.
  const int natural = bitsPerPixel == 1 ? 2 : 256;
  const int count = info->paletteEntries > 0 ? std::min(info->paletteEntries, 256) : natural;
  // Indexes beyond the given palette come out white: with 16 entries, index 200 is white.
  colors_.fill(RGBQUAD{255, 255, 255, 0});
  std::copy(info->palette, info->palette + count, colors_.begin());
  const bool direct = (info->monoPolarity & 0xFF) == 1;
  zeroColor_ = colors_[direct ? 0 : 1];
  oneColor_ = colors_[direct ? 1 : 0];
  return TRUE;
}

int C24BppColor::ConvertLine(BYTE* dst, const BYTE* src) {
  for (int x = 0; x < width; ++x, dst += 3) {
    const RGBQUAD& c = bitsPerPixel == 1 ? (BitAt(src, x) ? oneColor_ : zeroColor_) : colors_[src[x]];
    dst[0] = c.rgbBlue;
    dst[1] = c.rgbGreen;
    dst[2] = c.rgbRed;
  }
  // The count of bytes written, without row padding: width 5 gives 15, a negative width 0.
  return 3 * std::max(width, 0);
}

}  // namespace imgops

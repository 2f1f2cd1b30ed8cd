/*
 * Adjusts grey rows by table lookup. Init runs the 256 palette greys through gamma, brightness,
 * contrast and the two level cut-offs, then searches the palette for the nearest grey. ConvertLine
 * only maps bytes through the finished table, so changed settings need another Init.
 */
#include "imageops/GrayFilter.h"

#include <algorithm>
#include <cstdlib>

#include "imageops/ByteMap.h"
#include "imageops/Tone.h"

namespace imgops {

BOOL CGrayFilter::Init(const ConvertDepthInfo* info) {
  if (!info->palette) return FALSE;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& q = info->palette[i];
    if (q.rgbRed != q.rgbGreen || q.rgbRed != q.rgbBlue) return FALSE;
  }
  int lightest = 0, darkest = 255;
  for (int i = 0; i < 256; ++i) {
    paletteGrey[i] = info->palette[i].rgbRed;
    lightest = std::max(lightest, paletteGrey[i]);
    darkest = std::min(darkest, paletteGrey[i]);
  }
  const int offset = ScanBrightnessOffset(info->brightness[0]);
  const double factor = ScanContrastFactor(info->contrast[0]);
  for (int i = 0; i < 256; ++i) {
    int v = ApplyGamma(paletteGrey[i], info->gamma[0]);
    v = TruncToInt((v + offset - 127) * factor + 0.5 + 127);
    v = std::clamp(v, darkest, lightest);
    if (v >= info->whiteLevel) v = lightest;
    if (v <= info->blackLevel) v = darkest;
    // The strict comparison keeps the lower index on a tie: if 100 at index 3 and 104 at index 7
    // are the nearest greys, 102 gives 3.
    int best = 0;
    for (int j = 1; j < 256; ++j)
      if (std::abs(paletteGrey[j] - v) < std::abs(paletteGrey[best] - v)) best = j;
    indexMap[i] = best;
    byteMap_[i] = static_cast<BYTE>(best);
  }
  width = info->width;
  return TRUE;
}

int CGrayFilter::ConvertLine(BYTE* dst, const BYTE* src) {
  if (width <= 0) return 0;
  MapBytes(dst, src, width, byteMap_);
  return width;
}

}  // namespace imgops

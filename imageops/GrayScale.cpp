/*
 * Makes 8-bit rows by a route that depends on the pixel depth. Bits become one of two palette
 * indices, bytes go through a table or are copied, and other depths are read as three bytes a
 * pixel and weighted. Init fetches what the chosen route needs.
 */
#include "imageops/GrayScale.h"

#include <cstring>

#include "imageops/BitRow.h"
#include "imageops/ByteMap.h"

namespace imgops {
namespace {

bool SameColor(const RGBQUAD& q, COLORREF c) {
  return q.rgbRed == GetRValue(c) && q.rgbGreen == GetGValue(c) && q.rgbBlue == GetBValue(c);
}

}  // namespace

BOOL CGrayScale::Init(const ConvertDepthInfo* info) {
  TakeSize(*info);
  if (bitsPerPixel == 8) greyTable = info->greyTable;
  if (bitsPerPixel == 1) FindPageColors(*info);
  return TRUE;
}

void CGrayScale::FindPageColors(const ConvertDepthInfo& info) {
  setIndex = 1;
  clearIndex = 0;
  if (!info.palette) return;
  const bool invert = (info.monoPolarity & 0xFF) != 0;
  int matches = 0;
  // The scan ends after two matches, and one entry equal to both colours counts twice. An index
  // that finds no match keeps its default, 1 or 0.
  for (int j = 0; j < info.paletteEntries && matches <= 1; ++j) {
    const RGBQUAD& q = info.palette[j];
    if (SameColor(q, info.backColor)) {
      (invert ? clearIndex : setIndex) = j;
      ++matches;
    }
    if (SameColor(q, info.foreColor)) {
      (invert ? setIndex : clearIndex) = j;
      ++matches;
    }
  }
}

int CGrayScale::ConvertLine(BYTE* dst, const BYTE* src) {
  if (width <= 0) return 0;
  if (bitsPerPixel == 1) {
    ExpandBitRow(dst, src, width, static_cast<BYTE>(setIndex), static_cast<BYTE>(clearIndex));
  } else if (bitsPerPixel == 8) {
    if (!greyTable) {
      if (dst != src) std::memcpy(dst, src, static_cast<size_t>(width));
      return width;
    }
    MapBytes(dst, src, width, greyTable);
  } else {
    for (int64_t i = 0; i < width; ++i) {
      const BYTE* px = src + 3 * i;
      // The weights add up to 16, so white stays 255.
      dst[i] = static_cast<BYTE>((2 * px[0] + 9 * px[1] + 5 * px[2]) >> 4);
    }
  }
  return width;
}

}  // namespace imgops

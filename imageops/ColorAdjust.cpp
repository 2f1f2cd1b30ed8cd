/*
 * Offers two independent operations on pixels. SeparateLine splits a row into planes according to
 * the flags from SetSeparation, while AdjustPixel applies brightness, contrast, then lightness and
 * saturation to one colour, reading the public settings afresh on each call.
 */
#include "imageops/ColorAdjust.h"

#include <algorithm>

#include "imageops/Tone.h"

namespace imgops {

BOOL CColorAdjust::SetSeparation(BOOL separateIn, BOOL inkValuesIn) {
  separate = separateIn;
  inkValues = inkValuesIn;
  return TRUE;
}

void CColorAdjust::SeparateLine(ColorPlanes& planes, const BYTE* src, UINT count) {
  for (UINT i = 0; i < count; ++i, src += 3) {
    const int blue = src[0], green = src[1], red = src[2];
    if (!separate) {
      // The weights add up to 16, so white stays 255 after the shift.
      const int g = (2 * blue + 9 * green + 5 * red) >> 4;
      *planes.plane[0]++ = static_cast<BYTE>(inkValues ? 255 - g : g);
      continue;
    }
    // Red 200, green 150, blue 100 give m = 200 and, as ink, black 55, cyan 0, magenta 50, yellow
    // 100.
    const int m = std::max({red, green, blue});
    if (inkValues) {
      *planes.plane[0]++ = static_cast<BYTE>(255 - m);
      *planes.plane[1]++ = static_cast<BYTE>(m - red);
      *planes.plane[2]++ = static_cast<BYTE>(m - green);
      *planes.plane[3]++ = static_cast<BYTE>(m - blue);
    } else {
      *planes.plane[0]++ = static_cast<BYTE>(m);
      *planes.plane[1]++ = static_cast<BYTE>(255 - (m - red));
      *planes.plane[2]++ = static_cast<BYTE>(255 - (m - green));
      *planes.plane[3]++ = static_cast<BYTE>(255 - (m - blue));
    }
  }
}

void CColorAdjust::AdjustPixel(BYTE* out, int red, int green, int blue) {
  int* channels[3] = {&red, &green, &blue};
  const int d = (brightness - 50) * 128 / 50;
  if (d != 0)
    for (int* c : channels) *c = Clamp255(*c + d);
  // Settings of 0..100 give k from 25 to 75, so the divisor stays positive and the gain runs from
  // 1/3 to 3.
  const int k = contrast / 2 + 25;
  if (k != 50)
    for (int* c : channels) *c = Clamp255((*c - 128) * k / (100 - k) + 128);
  if (lightness != 50 || saturation != 50) {
    int y = (38 * red + 76 * green + 14 * blue + 64) / 128;
    // The colour differences are taken before y is scaled, so lightness alone leaves them
    // unchanged.
    int dr = red - y, db = blue - y;
    if (lightness != 50) y = (y * lightness + 25) / 50;
    if (saturation != 50) {
      dr = (dr * saturation + 25) / 50;
      db = (db * saturation + 25) / 50;
    }
    if (dr == 0 && db == 0) {
      red = green = blue = Clamp255(y);
    } else {
      red = Clamp255(y + dr);
      green = Clamp255(y - (39 * dr + 14 * db + 38) / 76);
      blue = Clamp255(y + db);
    }
  }
  out[0] = static_cast<BYTE>(blue);
  out[1] = static_cast<BYTE>(green);
  out[2] = static_cast<BYTE>(red);
}

}  // namespace imgops

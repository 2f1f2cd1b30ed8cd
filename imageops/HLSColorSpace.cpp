/*
 * Converts colours through members that hold hue, lightness and saturation: FromColorRef fills
 * them, RotateHue turns the hue and ToColorRef reads them. Integer division truncates, so a round
 * trip can shift a channel slightly.
 */
#include "imageops/HLSColorSpace.h"

#include <algorithm>

namespace imgops {

int CHLSColorSpace::FromColorRef(COLORREF color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  const int M = std::max({r, g, b}), m = std::min({r, g, b});
  lightness = static_cast<BYTE>((M + m) >> 1);
  if (M == m) {
    saturation = 0;
    hue = 0;
    return 0;
  }
  const int d = M - m;
  saturation = static_cast<BYTE>(lightness < 128 ? d * 255 / (M + m) : d * 255 / (510 - M - m));
  if (r == M) {
    hue = g == b ? 0 : (g - b) * 60 / d;
    // A hue just below red must not read as red itself.
    if (hue == 0 && g < b) hue = -1;
  } else if (g == M) {
    hue = (b - r) * 60 / d + 120;
  } else {
    hue = (r - g) * 60 / d + 240;
  }
  if (hue < 0) hue += 360;
  else if (hue >= 360) hue -= 360;
  return hue;
}

COLORREF CHLSColorSpace::ToColorRef() {
  const int l = lightness, s = saturation;
  if (s == 0) return RGB(lightness, lightness, lightness);
  // m2 is the highest channel and m1 the lowest. Pure red has lightness 127 and saturation 255, so
  // m2 is 510 * 127 / 255 = 254, m1 is 0, and red returns as 254.
  const int m2 = l < 128 ? (s + 255) * l / 255 : s + l - s * l / 255;
  const int m1 = static_cast<BYTE>(2 * l - m2);
  auto f = [m1, m2](int h) {
    if (h < 0) h += 360;
    else if (h >= 360) h -= 360;
    int v;
    if (h < 60) v = m1 + (m2 - m1) * h / 60;
    else if (h < 180) v = m2;
    else if (h < 240) v = m1 + (m2 - m1) * (240 - h) / 60;
    else v = m1;
    return static_cast<BYTE>(v);
  };
  return RGB(f(hue + 120), f(hue), f(hue - 120));
}

// The hue is corrected once, so degrees must lie within -360..360.
void CHLSColorSpace::RotateHue(int degrees) {
  hue += degrees;
  if (hue < 0) hue += 360;
  else if (hue > 360) hue -= 360;
}

}  // namespace imgops

#pragma once
// The arithmetic the adjusting converters share: gamma, the scan scale's brightness offset and
// contrast factor, clamping, and the white, black and near-white clips of a colour. Real numbers
// become integers by truncation toward zero, as the tables of every converter expect.

#include <cstdlib>

namespace imgops {

// Truncation toward zero; values far outside any pixel range saturate instead of overflowing.
int TruncToInt(double v);

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Gamma in hundredths; 0 and 100 leave the value alone.
inline bool GammaActive(int gamma) { return gamma != 0 && gamma != 100; }
int ApplyGamma(int v, int gamma);

// The scan scale: brightness and contrast 0..100, 50 neutral.
int ScanBrightnessOffset(int brightness);
double ScanContrastFactor(int contrast);

// All three channels at or above their white threshold become 255.
inline void WhiteClip(int& r, int& g, int& b, const int white[3]) {
  if (r >= white[0] && g >= white[1] && b >= white[2]) r = g = b = 255;
}
// All three channels at or below their black threshold become 0.
inline void BlackClip(int& r, int& g, int& b, const int black[3]) {
  if (r <= black[0] && g <= black[1] && b <= black[2]) r = g = b = 0;
}
// A light colour whose channels lie within `spread` of each other becomes white; spread 0 or less
// switches the test off.
inline void NearWhite(int& r, int& g, int& b, int level, int spread) {
  if (spread <= 0 || r < level || g < level || b < level) return;
  if (std::abs(r - g) <= spread && std::abs(r - b) <= spread && std::abs(g - b) <= spread) r = g = b = 255;
}
inline void ClipColor(int& r, int& g, int& b, const int white[3], const int black[3], int nearLevel,
                      int nearSpread) {
  WhiteClip(r, g, b, white);
  BlackClip(r, g, b, black);
  NearWhite(r, g, b, nearLevel, nearSpread);
}

}  // namespace imgops

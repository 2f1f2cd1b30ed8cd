#pragma once
// The arithmetic the adjusting converters share: gamma, the scan scale's brightness offset and
// contrast factor, clamping, and the white, black and near-white clips of a colour. Real numbers
// become integers by truncation toward zero, as the tables of every converter expect.

#include <cstdint>
#include <cstdlib>

#include "platform/core/Types.h"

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

// Whether the clips can change a colour of 0..255 channels at all; rows skip them when not.
inline bool ClipsActive(const int white[3], const int black[3], int nearLevel, int nearSpread) {
  const bool whiteActive = white[0] < 255 || white[1] < 255 || white[2] < 255;
  const bool blackActive = black[0] > 0 || black[1] > 0 || black[2] > 0;
  const bool nearActive = nearSpread > 0 && nearLevel < 255;
  return whiteActive || blackActive || nearActive;
}

// A 24-bit row (blue, green, red) through the red, green and blue tables and then, when `clips`, the
// clips; dst may be src.
struct RowTables {
  const int (*lut)[256];  // red, green, blue
  const int* white;
  const int* black;
  int nearLevel;
  int nearSpread;
  bool clips;
};
void AdjustRow24(BYTE* dst, const BYTE* src, int64_t pixels, const RowTables& t);

}  // namespace imgops

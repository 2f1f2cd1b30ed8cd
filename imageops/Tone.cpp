#include "imageops/Tone.h"

#include <cmath>

namespace imgops {

int TruncToInt(double v) {
  // A negative gamma raises 0 to a negative power; the result must still be a number of the table.
  constexpr double kLimit = 1 << 30;
  if (std::isnan(v)) return 0;
  if (v >= kLimit) return static_cast<int>(kLimit);
  if (v <= -kLimit) return -static_cast<int>(kLimit);
  return static_cast<int>(v);
}

int ApplyGamma(int v, int gamma) {
  if (!GammaActive(gamma)) return v;
  return TruncToInt(std::pow(v / 255.0, 100.0 / gamma) * 255.0 + 0.5);
}

int ScanBrightnessOffset(int brightness) { return (128 * brightness - 6375) / 50; }

double ScanContrastFactor(int contrast) {
  if (contrast < 50) return contrast / 50.0;
  if (contrast == 100) return 100.0;
  return 50.0 / (100 - contrast);
}

void AdjustRow24(BYTE* dst, const BYTE* src, int64_t pixels, const RowTables& t) {
  const int* red = t.lut[0];
  const int* green = t.lut[1];
  const int* blue = t.lut[2];
  const int64_t bytes = 3 * pixels;
  if (!t.clips) {
    for (int64_t i = 0; i < bytes; i += 3) {
      const int b = blue[src[i]], g = green[src[i + 1]], r = red[src[i + 2]];
      dst[i] = static_cast<BYTE>(b);
      dst[i + 1] = static_cast<BYTE>(g);
      dst[i + 2] = static_cast<BYTE>(r);
    }
    return;
  }
  // Local copies: stores to the byte row could alias the settings and force a reload per pixel.
  const int white[3] = {t.white[0], t.white[1], t.white[2]};
  const int black[3] = {t.black[0], t.black[1], t.black[2]};
  const int nearLevel = t.nearLevel, nearSpread = t.nearSpread;
  for (int64_t i = 0; i < bytes; i += 3) {
    int b = blue[src[i]], g = green[src[i + 1]], r = red[src[i + 2]];
    ClipColor(r, g, b, white, black, nearLevel, nearSpread);
    dst[i] = static_cast<BYTE>(b);
    dst[i + 1] = static_cast<BYTE>(g);
    dst[i + 2] = static_cast<BYTE>(r);
  }
}

}  // namespace imgops

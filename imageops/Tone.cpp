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

}  // namespace imgops

#pragma once
// Colour separation of 24-bit rows for printing, into one grey or ink plane or into four planes
// (black, cyan, magenta, yellow), and a per-pixel brightness, contrast, lightness and saturation
// adjustment (all four 0..100 with 50 neutral).

#include "platform/core/Types.h"

namespace imgops {

// The plane rows: plane 0 black, or the single grey/ink plane; 1 cyan (from red); 2 magenta (from
// green); 3 yellow (from blue).
struct ColorPlanes {
  BYTE* plane[4] = {nullptr, nullptr, nullptr, nullptr};
};

class CColorAdjust {
 public:
  CColorAdjust() = default;
  virtual ~CColorAdjust() = default;

  // Each pixel advances the plane pointers it writes, so the caller points them at each row anew.
  virtual void SeparateLine(ColorPlanes& planes, const BYTE* src, UINT count);
  // Writes blue, green, red to out[0..2].
  virtual void AdjustPixel(BYTE* out, int red, int green, int blue);
  // separate: four planes, else one; inkValues: planes hold ink (255 is full ink) rather than light.
  virtual BOOL SetSeparation(BOOL separate, BOOL inkValues);

  int lightness = 50;
  int contrast = 50;
  int brightness = 50;
  int saturation = 50;

 protected:
  BOOL separate = FALSE;
  BOOL inkValues = FALSE;
};

}  // namespace imgops

#pragma once
// Sharpening of an 8-bit grey or palette image: each pixel is pushed away from its window mean.

#include "imageops/Smooth.h"

namespace imgops {

class CSharp8Bpp : public CSmooth {
 public:
  explicit CSharp8Bpp(BOOL identityPalette) : identityPalette_(identityPalette != 0) {}

  // Set-up with the strength and threshold last given (5 and 0 until InitSharpen is called).
  BOOL Init(int width, int height, int stride, const RGBQUAD* palette, int paletteEntries,
            int windowSize) override;
  int ProcessLines(BYTE* rows, int count) override;
  // strength in fifths of the difference to the mean; threshold 0 sharpens every pixel.
  virtual BOOL InitSharpen(int width, int height, int stride, const RGBQUAD* palette,
                           int paletteEntries, int windowSize, int strength, int threshold);

 private:
  bool identityPalette_;
  int strength_ = 5;
  int threshold_ = 0;
};

}  // namespace imgops

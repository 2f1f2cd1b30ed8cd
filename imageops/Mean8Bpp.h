#pragma once
// Window mean of an 8-bit grey or palette image.

#include "imageops/Smooth.h"

namespace imgops {

class CMean8Bpp : public CSmooth {
 public:
  // identityPalette: the pixel values are grey levels themselves, no palette is read.
  explicit CMean8Bpp(BOOL identityPalette) : identityPalette_(identityPalette != 0) {}

  BOOL Init(int width, int height, int stride, const RGBQUAD* palette, int paletteEntries,
            int windowSize) override;
  int ProcessLines(BYTE* rows, int count) override;

 private:
  bool identityPalette_;
};

}  // namespace imgops

#pragma once
// The 24-bit form: the row's bytes are one window of grey levels, and each pixel's blue, green
// and red are the means of their own channel over the pixels of the window.

#include "imageops/Mean8Bpp.h"

namespace imgops {

class CMean24Bpp : public CSmooth {
 public:
  CMean24Bpp() = default;

  BOOL Init(int width, int height, int stride, const RGBQUAD* palette, int paletteEntries,
            int windowSize) override;
  int ProcessLines(BYTE* rows, int count) override;

 private:
  int pixels_ = 0;
};

}  // namespace imgops

#pragma once
// The 24-bit form: blue, green and red planes through three 8-bit filters that read values as
// grey levels.

#include <memory>
#include <vector>

#include "imageops/Mean8Bpp.h"

namespace imgops {

class CMean24Bpp : public CSmooth {
 public:
  CMean24Bpp() = default;

  BOOL Init(int width, int height, int stride, const RGBQUAD* palette, int paletteEntries,
            int windowSize) override;
  int ProcessLines(BYTE* rows, int count) override;

 private:
  std::vector<BYTE> planeRows_[3];
  std::unique_ptr<CMean8Bpp> planeFilters_[3];
};

}  // namespace imgops

#pragma once
// 1-bit and 8-bit palette rows to 24-bit rows (blue, green, red).

#include <array>

#include "imageops/ConvertDepth.h"

namespace imgops {

class C24BppColor : public CConvertDepth {
 public:
  // Reads height, width, bitsPerPixel, palette (with paletteEntries) and the low byte of
  // monoPolarity. FALSE without a palette.
  BOOL Init(const ConvertDepthInfo* info) override;
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 private:
  // The palette copied whole, entries past its count white, so that any source byte finds a colour.
  std::array<RGBQUAD, 256> colors_{};
  RGBQUAD zeroColor_{};
  RGBQUAD oneColor_{};
};

}  // namespace imgops

#pragma once
// 8-bit palette or grey rows and 24-bit rows to 1-bit rows by one fixed threshold: a pixel darker
// than the threshold becomes a set (ink) bit.

#include <vector>

#include "imageops/ConvertDepth.h"

namespace imgops {

class CManualThreshold : public CConvertDepth {
 public:
  CManualThreshold() { bitsPerPixel = 8; }
  ~CManualThreshold() override = default;

  // FALSE only when memory runs out.
  BOOL Init(const ConvertDepthInfo* info) override;
  // Writes (width + 7) / 8 bytes; depths other than 8 and 24 write nothing.
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 protected:
  std::vector<BYTE> greyTable;  // empty: the pixel is its own grey
  BYTE threshold = 128;
};

}  // namespace imgops

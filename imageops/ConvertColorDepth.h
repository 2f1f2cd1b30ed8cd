#pragma once
// Brightness, contrast and gamma on the scan settings' scales (0..100, 50 neutral; gamma in
// hundredths, 0 or 100 neutral) with the white, black and near-white clips, for 24-bit rows. The
// full-colour-to-palette converters derive from it and adjust each pixel through AdjustPixel.

#include "imageops/ConvertDepth.h"

namespace imgops {

class CConvertColorDepth : public CConvertDepth {
 public:
  CConvertColorDepth() = default;
  ~CConvertColorDepth() override = default;

  // Always TRUE; bitsPerPixel is not read.
  BOOL Init(const ConvertDepthInfo* info) override;
  // With every setting neutral the row is copied unchanged (also in place, dst == src).
  int ConvertLine(BYTE* dst, const BYTE* src) override;

  // The channel tables, then the white clip, the black clip and the near-white test.
  void AdjustPixel(int& red, int& green, int& blue) const;

 protected:
  int whiteThreshold[3] = {0, 0, 0};
  int blackThreshold[3] = {0, 0, 0};
  int nearWhiteLevel = 0;
  int nearWhiteSpread = 0;
  int lut[3][256] = {};  // red, green, blue
  BOOL changed = FALSE;

 private:
  bool clips_ = false;  // whether a clip can change a pixel; rows skip them when not
};

}  // namespace imgops

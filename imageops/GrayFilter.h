#pragma once
// The scan settings' brightness, contrast, gamma and white/black levels on 8-bit rows with a grey
// palette, by remapping each index to the palette index of the nearest adjusted grey. Only the first
// value of each per-channel setting is read.

#include "imageops/ConvertDepth.h"

namespace imgops {

class CGrayFilter : public CConvertDepth {
 public:
  CGrayFilter() = default;
  ~CGrayFilter() override = default;

  // FALSE unless all 256 entries of the palette are grey.
  BOOL Init(const ConvertDepthInfo* info) override;
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 protected:
  int indexMap[256] = {};
  int paletteGrey[256] = {};

 private:
  BYTE byteMap_[256] = {};  // indexMap as bytes, for the rows
};

}  // namespace imgops

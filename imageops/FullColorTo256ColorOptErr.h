#pragma once
// 24-bit rows to the optimised palette with error diffusion through the inverse colour table of a
// CDecPaletteTreeOptErr: the table's entries are positions in that builder's tree-ordered palette.

#include <vector>

#include "imageops/FullColorTo256Color.h"

namespace imgops {

class CFullColorTo256ColorOptErr : public CFullColorTo256Color {
 public:
  // FALSE without the mapper of a CDecPaletteTreeOptErr: there is no table to diffuse through.
  BOOL Init(const ConvertDepthInfo* info) override;
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 private:
  struct Error {
    int blue = 0, green = 0, red = 0;
  };
  const int32_t* table_ = nullptr;
  std::vector<Error> errors_;  // width + 5 columns: the previous row's errors
};

}  // namespace imgops

#pragma once
// 24-bit rows to a palette with Floyd-Steinberg error diffusion, the errors kept in sixteenths of a
// channel step. Rows must come in order, top to bottom, each once.

#include <array>
#include <vector>

#include "imageops/FullColorTo256Color.h"

namespace imgops {

class CFullColorTo256ErrorDiff : public CFullColorTo256Color {
 public:
  BOOL Init(const ConvertDepthInfo* info) override;
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 private:
  // Per channel (red, green, blue) two rows of errors: the current row's and the next row's.
  std::array<std::array<std::vector<int>, 2>, 3> errors_;
  int row_ = 0;
};

}  // namespace imgops

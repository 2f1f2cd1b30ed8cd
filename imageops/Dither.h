#pragma once
// 8-bit palette or grey rows and 24-bit rows to 1-bit rows by ordered dither over a 16 x 16 matrix.
// The matrix column follows the row count, so rows must come in order, top to bottom.

#include <vector>

#include "imageops/ConvertDepth.h"

namespace imgops {

class CDither : public CConvertDepth {
 public:
  // M[row][column] of the matrix, both 0..15; the values are 1..255, 1 twice.
  static BYTE Matrix(int row, int column);

  CDither() = default;
  ~CDither() override = default;

  // FALSE only when memory runs out. Starts the row count over.
  BOOL Init(const ConvertDepthInfo* info) override;
  // The pixel in column j becomes a set bit when its grey is below M[j mod 16][rows so far mod 16].
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 protected:
  std::vector<BYTE> greyTable;  // empty: the pixel is its own grey
  int rowCounter = 0;
  int threshold = 128;  // kept, not consulted
};

}  // namespace imgops

#pragma once
// 8-bit rows of ink values (through an ink table for palette rows) and 24-bit rows to 1-bit rows by
// error diffusion with a randomised threshold. The error of the previous row and the noise generator
// carry over from row to row, so rows must come in order, top to bottom; the noise is deterministic,
// so two converters set up alike give the same rows.

#include <cstdint>
#include <vector>

#include "imageops/ConvertDepth.h"

namespace imgops {

class CErrorDiffusion : public CConvertDepth {
 public:
  CErrorDiffusion() { bitsPerPixel = 8; }
  ~CErrorDiffusion() override = default;

  // FALSE for a depth other than 8 or 24, or when memory runs out. Primes the error row and the
  // noise generator on 60 rows of light ink.
  BOOL Init(const ConvertDepthInfo* info) override;
  // Writes (width + 7) / 8 bytes; depths other than 8 and 24 write nothing.
  int ConvertLine(BYTE* dst, const BYTE* src) override;

 protected:
  std::vector<BYTE> greyTable;  // ink per index; empty: the pixel is its own ink
  int seed = 1;
  int seedCounter = 1;
  // The previous row's errors, one position to the right, with room to read four ahead.
  std::vector<int16_t> errorRow;
  BYTE threshold = 128;  // kept, not consulted

 private:
  int NextNoise();
  template <class Ink>
  int Diffuse(BYTE* dst, Ink ink);
  void Prime();
};

}  // namespace imgops

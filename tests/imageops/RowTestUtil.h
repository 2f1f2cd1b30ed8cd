#pragma once
// Helpers of the row-converter tests: set-up records and rows.

#include <cstdint>
#include <random>
#include <vector>

#include "imageops/ConvertDepth.h"

namespace imgops::test {

using Bytes = std::vector<BYTE>;

// The record with every setting neutral on the scan scale.
inline ConvertDepthInfo ScanNeutral(int width, int bitsPerPixel = 24) {
  ConvertDepthInfo info;
  info.width = width;
  info.height = 1;
  info.bitsPerPixel = bitsPerPixel;
  for (int k = 0; k < 3; ++k) info.brightness[k] = info.contrast[k] = 50;
  return info;
}

inline Bytes RandomBytes(size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (BYTE& b : v) b = static_cast<BYTE>(rng());
  return v;
}

// One 24-bit pixel, given as red, green, blue.
inline Bytes Bgr(int r, int g, int b) { return {BYTE(b), BYTE(g), BYTE(r)}; }

inline bool BitOf(const Bytes& row, int pixel) { return (row[pixel / 8] >> (7 - pixel % 8)) & 1; }

}  // namespace imgops::test

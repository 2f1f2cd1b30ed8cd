#pragma once
// Second-generation colour matching: tables built from the raw 12-bit measurements with a sampling
// density that follows each chart cell's size, tetrahedral interpolation per pixel, and the
// conversion of every node to standard RGB when the scan asks for it.

#include "scanner/color/ColorMatching.h"

namespace nk {

class CColorMatching2 : public CColorMatching {
 public:
  CColorMatching2() = default;

  int ConvertLine(BYTE* pixels, std::size_t bytes) override;
  // Models 16 and 17 through their Lab table; the device-colour models through their polynomial
  // or matrix (`option` as its mode), those without calibration data from the node positions.
  int Prepare(int modelIndex, int firmwareVersion, int variant, int option) override;
  int ReadCacheFile(std::span<const BYTE> page) override;
  int WriteCacheFile(std::span<const BYTE> page) override;
  void BuildTables(const BYTE* block) override;
  GridPoint ComputeGridPoint(int segment, int a, int b, int c) override;

 protected:
  explicit CColorMatching2(WithoutSegmentTables tag) : CColorMatching(tag) {}

 private:
  void BuildSegment(const BYTE* block, int segment);
};

// Tetrahedral interpolation in a 65-node table at node (i0, i1, i2) with fractions 0-3: the result
// per component before scaling, c000 + ((fa·(cA − c000) + fb·(cB − cA) + fc·(c111 − cB)) >> 2).
template <typename T>
void InterpolateTetrahedral(const T* table, int i0, int i1, int i2, int f0, int f1, int f2, int32_t out[3]);

}  // namespace nk

#pragma once
// Third-generation colour matching: no calibration data; one table that takes the model's device
// colours to standard RGB through its polynomial, applied with tetrahedral interpolation.

#include <cstdint>
#include <vector>

#include "scanner/color/ColorMatching2.h"

namespace nk {

class CColorMatching3 : public CColorMatching2 {
 public:
  CColorMatching3();
  ~CColorMatching3() override;

  int LoadCalibration(std::span<const BYTE> page) override;
  int ConvertLine(BYTE* pixels, std::size_t bytes) override;
  int ConvertPlanes(const std::array<const BYTE*, 3>& planes, BYTE* out, std::size_t pixels) override;
  // The packed table is made with the table.
  void ReadyLineConversion() override {}
  // `option` is the colour space: 1 Adobe RGB, any other sRGB.
  int Prepare(int modelIndex, int firmwareVersion, int variant, int option) override;
  int ReadCacheFile(std::span<const BYTE> page) override;
  int WriteCacheFile(std::span<const BYTE> page) override;
  void BuildTables(const BYTE* block) override;
  GridPoint ComputeGridPoint(int segment, int a, int b, int c) override;

  // Node (i0, i1, i2) of the table: three 8-bit output values.
  const uint16_t* TableNode(int i0, int i1, int i2) const { return &table_[NodeIndex(i0, i1, i2) * 3]; }

 private:
  std::vector<uint16_t> table_;
  // The table's nodes packed for the line conversion, made with it.
  std::vector<uint32_t> packed_;
};

}  // namespace nk

#include "scanner/color/ColorMatching3.h"

#include <algorithm>

#include "scanner/color/ColorConversion.h"

namespace nk {

CColorMatching3::CColorMatching3() : CColorMatching2(WithoutSegmentTables{}), table_(kNodesPerTable * 3, 0) {}

CColorMatching3::~CColorMatching3() = default;

int CColorMatching3::LoadCalibration(std::span<const BYTE>) { return 1; }

int CColorMatching3::ConvertLine(BYTE* pixels, std::size_t bytes) {
  if (!tablesReady_) return 1;
  const std::size_t count = PixelsToConvert(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    BYTE* pixel = pixels + 3 * i;
    int32_t r[3];
    InterpolateTetrahedral(table_.data(), pixel[0] >> 2, pixel[1] >> 2, pixel[2] >> 2, pixel[0] & 3, pixel[1] & 3,
                           pixel[2] & 3, r);
    for (int k = 0; k < 3; ++k) pixel[k] = static_cast<BYTE>(std::clamp(r[k], 0, 255));
  }
  return 1;
}

int CColorMatching3::Prepare(int modelIndex, int firmwareVersion, int, int option) {
  SelectPolynomialConversion(modelIndex, firmwareVersion, option);
  uint16_t* node = table_.data();
  for (int i0 = 0; i0 < kTableNodes; ++i0)
    for (int i1 = 0; i1 < kTableNodes; ++i1)
      for (int i2 = 0; i2 < kTableNodes; ++i2, node += 3) {
        BYTE pixel[3] = {static_cast<BYTE>(std::min(4 * i2, 255)), static_cast<BYTE>(std::min(4 * i1, 255)),
                         static_cast<BYTE>(std::min(4 * i0, 255))};
        ConvertPixelPolynomial(pixel);
        node[0] = pixel[2];
        node[1] = pixel[1];
        node[2] = pixel[0];
      }
  tablesReady_ = true;
  return 1;
}

int CColorMatching3::ReadCacheFile(std::span<const BYTE>) { return 1; }

int CColorMatching3::WriteCacheFile(std::span<const BYTE>) { return 1; }

void CColorMatching3::BuildTables(const BYTE*) {}

GridPoint CColorMatching3::ComputeGridPoint(int, int, int, int) { return GridPoint{}; }

}  // namespace nk

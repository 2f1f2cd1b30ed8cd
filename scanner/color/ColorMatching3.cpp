#include "scanner/color/ColorMatching3.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "scanner/color/ColorConversion.h"

namespace nk {

CColorMatching3::CColorMatching3() : CColorMatching2(WithoutSegmentTables{}), table_(kNodesPerTable * 3, 0) {}

CColorMatching3::~CColorMatching3() = default;

int CColorMatching3::LoadCalibration(std::span<const BYTE>) { return 1; }

namespace {

// A node's three 8-bit components side by side in 10-bit fields: a weighted sum of four nodes
// with weights that add up to 4 stays below 1024 in every field, so one integer sum interpolates
// all three components at once.
constexpr int kFieldBits = 10;
constexpr uint32_t kFieldMask = (1u << kFieldBits) - 1;

uint32_t PackNode(const uint16_t* node) {
  return uint32_t{node[0]} | uint32_t{node[1]} << kFieldBits | uint32_t{node[2]} << (2 * kFieldBits);
}

constexpr std::size_t kCorner111 = NodeIndex(1, 1, 1);

// The tetrahedral interpolation of one pixel with the packed nodes; the three fields of the sum,
// shifted down by 2, give the pixel's bytes.
struct PackedSumKernel {
  const uint32_t* packed;

  uint32_t operator()(BYTE p0, BYTE p1, BYTE p2) const {
    // The table's axes are bytes 0, 1 and 2.
    const uint32_t cell = kAxisCells.step[0][p0] + kAxisCells.step[1][p1] + kAxisCells.step[2][p2];
    const PackedCorners& c = kPackedCorners[cell & 63];
    const uint32_t* c000 = packed + (cell >> 6);
    const uint32_t sum = c.w000 * c000[0] + c.wA * c000[c.offsetA] + c.wB * c000[c.offsetB] + c.w111 * c000[kCorner111];
    return ((sum >> 2) & 0xFF) | ((sum >> (kFieldBits + 2 - 8)) & 0xFF00) | ((sum >> (2 * kFieldBits + 2 - 16)) & 0xFF0000);
  }
};

}  // namespace

int CColorMatching3::ConvertLine(BYTE* pixels, std::size_t bytes) {
  if (!tablesReady_) return 1;
  const PackedSumKernel kernel{packed_.data()};
  ConvertRuns(PackedPixels{pixels}, pixels, bytes / 3, false, [kernel](int) { return kernel; });
  return 1;
}

int CColorMatching3::ConvertPlanes(const std::array<const BYTE*, 3>& planes, BYTE* out, std::size_t pixels) {
  if (!tablesReady_) return SortAndConvert(planes, out, pixels);
  const PackedSumKernel kernel{packed_.data()};
  ConvertRuns(PlanarPixels{planes}, out, pixels, false, [kernel](int) { return kernel; });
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
  packed_.resize(kNodesPerTable);
  for (std::size_t n = 0; n < kNodesPerTable; ++n) packed_[n] = PackNode(&table_[n * 3]);
  tablesReady_ = true;
  return 1;
}

int CColorMatching3::ReadCacheFile(std::span<const BYTE>) { return 1; }

int CColorMatching3::WriteCacheFile(std::span<const BYTE>) { return 1; }

void CColorMatching3::BuildTables(const BYTE*) {}

GridPoint CColorMatching3::ComputeGridPoint(int, int, int, int) { return GridPoint{}; }

}  // namespace nk

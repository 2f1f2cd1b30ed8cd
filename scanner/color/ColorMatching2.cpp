#include "scanner/color/ColorMatching2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "scanner/color/ChartGrid.h"
#include "scanner/color/ColorConversion.h"

namespace nk {
namespace {

constexpr int kGridSize = kChartGridSize;
constexpr int kBorderTop = 4088;
constexpr int kMaxMeasured = 4095;
constexpr int kTableTop = 4096;
constexpr int kUnit = 32768;  // fractions are in units of 1/32768
constexpr int kUnitShift = 15;

using Point = ChartPoint;

Point Between(const Point& near, const Point& far, int64_t fraction) {
  Point p;
  for (int k = 0; k < 3; ++k) p[k] = near[k] + ((fraction * (far[k] - near[k])) >> kUnitShift);
  return p;
}

// How far apart two points lie for the sampling along an axis: the difference of the axis's own
// component, or half the largest of the others when that is more.
int64_t Extent(const Point& p, const Point& q, int axis) {
  int64_t own = 0, other = 0;
  for (int k = 0; k < 3; ++k) {
    const int64_t d = std::llabs(q[k] - p[k]);
    if (k == axis) own = std::max(own, d);
    else other = std::max(other, d);
  }
  return std::max(own, other / 2);
}

// The fractions along an axis of the given extent: none when the extent is small, else 0, then
// the middles of count + 1 equal steps, one past the far end included.
template <typename Visit>
void ForEachFraction(int64_t extent, Visit visit) {
  const int64_t count = (extent + 256) >> 9;
  if (count <= 1) return;
  const int64_t step = kUnit / (count + 1);
  for (int64_t j = 0;; ++j) {
    const int64_t fraction = j == 0 ? 0 : step / 2 + (j - 1) * step;
    if (fraction >= kUnit + step) return;
    visit(fraction);
  }
}

bool IsDeviceColourModel(int m) {
  return (m >= 18 && m <= 31) || m == 35 || m == 37 || m == 38 || m == 40 || m == 42 || (m >= 44 && m <= 50) ||
         m == 52 || (m >= 54 && m <= 65);
}

// Models without calibration data: their tables come from the node positions alone.
bool HasNoCalibration(int m) { return m == 46 || m == 47 || (m >= 57 && m <= 65); }

BYTE NodeToByte(int32_t r) { return static_cast<BYTE>(std::clamp((r + 8) >> 4, 0, 255)); }

#if defined(__x86_64__)

// The line conversion multiplies and adds the 16-bit node lanes of a tetrahedron's four corners
// with their weights, (c000, cA) and (cB, c111) in pairs: the sum Σw·c of each component is four
// times c000 plus the plain form's sum, so (Σw·c + 32) >> 6 is its ((sum >> 2) + 8) >> 4, and the
// saturating packs clamp it to a byte. Any 16-bit node keeps the sum inside its 32-bit lane.
struct alignas(16) CornerWeights {
  int16_t near[8];  // w000, wA in turn
  int16_t far[8];   // wB, w111 in turn
  uint32_t offsetA, offsetB;
};

constexpr std::array<CornerWeights, 64> MakeCornerWeights() {
  std::array<CornerWeights, 64> t{};
  for (std::size_t code = 0; code < 64; ++code) {
    const PackedCorners& c = kPackedCorners[code];
    for (int lane = 0; lane < 8; lane += 2) {
      t[code].near[lane] = static_cast<int16_t>(c.w000);
      t[code].near[lane + 1] = static_cast<int16_t>(c.wA);
      t[code].far[lane] = static_cast<int16_t>(c.wB);
      t[code].far[lane + 1] = static_cast<int16_t>(c.w111);
    }
    t[code].offsetA = c.offsetA;
    t[code].offsetB = c.offsetB;
  }
  return t;
}

constexpr std::array<CornerWeights, 64> kCornerWeights = MakeCornerWeights();


#endif

}  // namespace

#if defined(__x86_64__)

bool CColorMatching2::PackSegments() {
  if (packedVersion_ == NodeVersion()) return packedUsable_;
  packedVersion_ = NodeVersion();
  packedUsable_ = PackNodeLanes(segmentsPacked_, INT16_MIN, INT16_MAX);
  return packedUsable_;
}

#else

bool CColorMatching2::PackSegments() { return false; }

#endif

#if defined(__x86_64__)

namespace {

// The tetrahedral interpolation of one pixel of a segment with the packed nodes.
struct TetrahedralKernel {
  const uint64_t* packed;  // the segment's nodes

  uint32_t operator()(BYTE b0, BYTE b1, BYTE b2) const {
    constexpr std::size_t kCorner111 = NodeIndex(1, 1, 1);
    const uint32_t cell = kAxisCells.step[0][b2] + kAxisCells.step[1][b1] + kAxisCells.step[2][b0];
    const CornerWeights& c = kCornerWeights[cell & 63];
    const uint64_t* c000 = packed + (cell >> 6);
    auto node = [](const uint64_t* n) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(n)); };
    const __m128i nearSum = _mm_madd_epi16(_mm_unpacklo_epi16(node(c000), node(c000 + c.offsetA)),
                                           _mm_load_si128(reinterpret_cast<const __m128i*>(c.near)));
    const __m128i farSum = _mm_madd_epi16(_mm_unpacklo_epi16(node(c000 + c.offsetB), node(c000 + kCorner111)),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(c.far)));
    const __m128i scaled = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(nearSum, farSum), _mm_set1_epi32(32)), 6);
    const __m128i words = _mm_packs_epi32(scaled, scaled);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
  }
};

auto TetrahedralKernels(const uint64_t* packed) {
  return [packed](int segment) { return TetrahedralKernel{packed + static_cast<std::size_t>(segment) * kNodesPerTable}; };
}

}  // namespace

#endif

int CColorMatching2::ConvertLine(BYTE* pixels, std::size_t bytes) {
  if (!tablesReady_) return 1;
#if defined(__x86_64__)
  if (PackSegments()) {
    ConvertRuns(PackedPixels{pixels}, pixels, bytes / 3, true, TetrahedralKernels(segmentsPacked_.data()));
    return 1;
  }
#endif
  WalkSegments(pixels, bytes, [this](BYTE* pixel, int segment) {
    int32_t r[3];
    InterpolateTetrahedral(Node(segment, 0, 0, 0), pixel[2] >> 2, pixel[1] >> 2, pixel[0] >> 2, pixel[2] & 3,
                           pixel[1] & 3, pixel[0] & 3, r);
    pixel[2] = NodeToByte(r[0]);
    pixel[1] = NodeToByte(r[1]);
    pixel[0] = NodeToByte(r[2]);
  });
  return 1;
}

int CColorMatching2::ConvertPlanes(const std::array<const BYTE*, 3>& planes, BYTE* out, std::size_t pixels) {
#if defined(__x86_64__)
  if (tablesReady_ && PackSegments()) {
    ConvertRuns(PlanarPixels{planes}, out, pixels, true, TetrahedralKernels(segmentsPacked_.data()));
    return 1;
  }
#endif
  return SortAndConvert(planes, out, pixels);
}

void CColorMatching2::ReadyLineConversion() {
  if (tablesReady_) PackSegments();
}

int CColorMatching2::Prepare(int modelIndex, int firmwareVersion, int variant, int option) {
  SetConversionModel(modelIndex, firmwareVersion);
  ConversionState().labVariant = variant;
  const bool lab = modelIndex == 16 || modelIndex == 17;
  if (!lab && !IsDeviceColourModel(modelIndex)) return 0;
  const bool fromPositions = HasNoCalibration(modelIndex);
  ForgetBuiltBlock();

  auto convert = [&](int segment) {
    int32_t* node = MutableNode(segment, 0);
    for (int i0 = 0; i0 < kTableNodes; ++i0)
      for (int i1 = 0; i1 < kTableNodes; ++i1)
        for (int i2 = 0; i2 < kTableNodes; ++i2, node += 3) {
          BYTE pixel[3];
          if (fromPositions) {
            pixel[0] = static_cast<BYTE>(std::min(4 * i0, 255));
            pixel[1] = static_cast<BYTE>(std::min(4 * i1, 255));
            pixel[2] = static_cast<BYTE>(std::min(4 * i2, 255));
          } else {
            for (int k = 0; k < 3; ++k) pixel[k] = static_cast<BYTE>(std::clamp(node[k] >> 4, 0, 255));
          }
          if (lab) ConvertPixelByLabTable(pixel);
          else ConvertPixelByModel(pixel, option);
          for (int k = 0; k < 3; ++k) node[k] = pixel[k] * 16;
        }
  };
  if (fromPositions) {
    // The node positions are the same in every segment, and so is their conversion.
    convert(0);
    for (int s = 1; s < kSegmentCount; ++s) std::copy_n(Node(0, 0, 0, 0), kNodesPerTable * 3, MutableNode(s, 0));
  } else {
    for (int s = 0; s < kSegmentCount; ++s) convert(s);
  }
  tablesReady_ = true;
  return 1;
}

int CColorMatching2::ReadCacheFile(std::span<const BYTE> page) { return ReadTables(page, false) ? 1 : 0; }

int CColorMatching2::WriteCacheFile(std::span<const BYTE> page) { return WriteTables(page, false) ? 1 : 0; }

void CColorMatching2::BuildTables(const BYTE* block) {
  for (int s = 0; s < kSegmentCount; ++s) BuildSegment(block, s);
}

GridPoint CColorMatching2::ComputeGridPoint(int segment, int a, int b, int c) {
  return InterpolateGridPoint(segment, a, b, c, kTableTop);
}

void CColorMatching2::BuildSegment(const BYTE* block, int segment) {
  ChartGrid measured{}, nominal{};
  for (int i0 = 0; i0 < kChartLevels; ++i0)
    for (int i1 = 0; i1 < kChartLevels; ++i1)
      for (int i2 = 0; i2 < kChartLevels; ++i2) {
        const int i[3] = {i0, i1, i2};
        for (int k = 0; k < 3; ++k) {
          // The sampling density follows the measured differences; a value beyond the 12-bit scale
          // (a damaged block) would ask for billions of samples per cell.
          measured[i0 + 1][i1 + 1][i2 + 1][k] = std::min(MeasuredValue(block, segment, i0, i1, i2, k), kMaxMeasured);
          nominal[i0 + 1][i1 + 1][i2 + 1][k] = kChartStep * i[k];
        }
      }
  FillChartBorder(measured, kBorderTop);
  FillChartBorder(nominal, kBorderTop);
  ResetDistances();

  int32_t* table = MutableNode(segment, 0);
  auto sample = [&](const Point& position, const Point& nominalColour) {
    int node[3];
    int64_t distance = 0;
    for (int k = 0; k < 3; ++k) {
      node[k] = static_cast<int>((position[k] + 256) >> 10);
      // Only measurements far outside the 12-bit range can land beyond the table.
      if (node[k] < 0 || node[k] > kLastNode) return;
      const int64_t off = position[k] - 1024 * int64_t{node[k]};
      distance += off * off;
    }
    int32_t& stored = Distance(node[0], node[1], node[2]);
    if (distance >= stored) return;
    stored = static_cast<int32_t>(distance);
    int32_t* value = table + NodeIndex(node[0], node[1], node[2]) * 3;
    for (int k = 0; k < 3; ++k) value[k] = static_cast<int32_t>((nominalColour[k] + 8) >> 4);
  };

  for (int a = 0; a < kGridSize - 1; ++a) {
    for (int b = 0; b < kGridSize - 1; ++b) {
      for (int c = 0; c < kGridSize - 1; ++c) {
        Point m[2][2][2], n[2][2][2];
        for (int d0 = 0; d0 < 2; ++d0)
          for (int d1 = 0; d1 < 2; ++d1)
            for (int d2 = 0; d2 < 2; ++d2)
              for (int k = 0; k < 3; ++k) {
                m[d0][d1][d2][k] = measured[a + d0][b + d1][c + d2][k] * 16;
                n[d0][d1][d2][k] = nominal[a + d0][b + d1][c + d2][k] * 16;
              }
        int64_t extent0 = 0;
        for (int d1 = 0; d1 < 2; ++d1)
          for (int d2 = 0; d2 < 2; ++d2) extent0 = std::max(extent0, Extent(m[0][d1][d2], m[1][d1][d2], 0));
        ForEachFraction(extent0, [&](int64_t f0) {
          Point sm[2][2], sn[2][2];
          for (int d1 = 0; d1 < 2; ++d1)
            for (int d2 = 0; d2 < 2; ++d2) {
              sm[d1][d2] = Between(m[0][d1][d2], m[1][d1][d2], f0);
              sn[d1][d2] = Between(n[0][d1][d2], n[1][d1][d2], f0);
            }
          const int64_t extent1 = std::max(Extent(sm[0][0], sm[1][0], 1), Extent(sm[0][1], sm[1][1], 1));
          ForEachFraction(extent1, [&](int64_t f1) {
            const Point lm[2] = {Between(sm[0][0], sm[1][0], f1), Between(sm[0][1], sm[1][1], f1)};
            const Point ln[2] = {Between(sn[0][0], sn[1][0], f1), Between(sn[0][1], sn[1][1], f1)};
            ForEachFraction(Extent(lm[0], lm[1], 2), [&](int64_t f2) {
              sample(Between(lm[0], lm[1], f2), Between(ln[0], ln[1], f2));
            });
          });
        });
      }
    }
  }

  FillUnreachedNodes(segment, true);
}

}  // namespace nk

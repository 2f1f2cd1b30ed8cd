#include "scanner/color/ColorMatching.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/core/AtomicFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/KnownFolders.h"
#include "scanner/color/CalibrationCacheFile.h"
#include "scanner/color/ChartGrid.h"

namespace nk {
namespace {

constexpr int kGridSize = kChartGridSize;
constexpr int kTop = 4080;    // 12-bit value of the chart's top level
constexpr int kCurveTop = 4088;
constexpr int kFirstExponentDivisor = 20;
// Past this divisor (γ = 20/256) every nonzero normalised value already lies in the upper half,
// so a larger one cannot change the count the search waits for.
constexpr int kLastExponentDivisor = 256;
constexpr int kSamplesPerCellAxis = 32;

constexpr int kNominalLevel[kGridSize] = {0, 0, 816, 1632, 2448, 3264, 4080, 4080};

int PowerLevel(int normalised, double gamma) {
  return static_cast<int>(std::pow(normalised / static_cast<double>(kTop), gamma) * kTop);
}

BYTE NodeToByte(int32_t r) { return static_cast<BYTE>(std::clamp((r + 8) >> 4, 0, 255)); }

void PutU16(std::string& out, int32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

// Reads `count` big-endian values into `out`; false when one is above `maxValue`.
bool GetU16s(const BYTE*& in, int32_t* out, std::size_t count, int maxValue) {
  for (std::size_t i = 0; i < count; ++i, in += 2) {
    out[i] = plat::ReadBE16(in);
    if (out[i] > maxValue) return false;
  }
  return true;
}

}  // namespace

CColorMatching::CColorMatching()
    : tables_(kSegmentCount * kNodesPerTable * 3, 0),
      curves_(kSegmentCount * kCurveEntries * 3, 0),
      cachePath_(DefaultCacheFilePath()) {}

CColorMatching::CColorMatching(WithoutSegmentTables) : cachePath_(DefaultCacheFilePath()) {}

CColorMatching::~CColorMatching() = default;

int CColorMatching::LoadCalibration(std::span<const BYTE> page) {
  const std::span<const BYTE> block = CalibrationBlockOf(page);
  if (block.empty()) return 0;
  if (builtBlockValid_ && std::equal(block.begin(), block.end(), builtBlock_.begin())) return 1;
  // A read overwrites the tables, so they no longer stand for the built block, whatever its outcome.
  builtBlockValid_ = false;
  tablesReady_ = false;
  if (!ReadCacheFile(page)) {
    BuildTables(block.data());
    std::copy(block.begin(), block.end(), builtBlock_.begin());
    builtBlockValid_ = true;
    WriteCacheFile(page);
  }
  tablesReady_ = true;
  return 1;
}

std::size_t CColorMatching::PixelsToConvert(std::size_t bytes) const {
  if (lineWidth_ <= 0) return 0;
  return std::min(static_cast<std::size_t>(lineWidth_), bytes / 3);
}

bool CColorMatching::PackNodeLanes(std::vector<uint64_t>& packed, int32_t low, int32_t high) const {
  const std::size_t count = kSegmentCount * kNodesPerTable;
  if (tables_.size() < count * 3) return false;
  for (int32_t v : tables_)
    if (v < low || v > high) return false;
  packed.resize(count);
  for (std::size_t n = 0; n < count; ++n) {
    const int32_t* node = &tables_[3 * n];
    packed[n] = uint64_t(uint16_t(node[2])) | uint64_t(uint16_t(node[1])) << 16 | uint64_t(uint16_t(node[0])) << 32;
  }
  return true;
}

#if defined(__x86_64__)

namespace {

// The line conversion keeps a node's components as 16-bit lanes (component 2 first, so that the
// results come out in the pixel's byte order) and does each trilinear step on the three at once:
// a multiply-add of the pairs (a, b) with the weights (64 − f, f) gives 64·a + (b − a)·f exactly,
// and its arithmetic shift right by 6 is a + (((b − a)·f) >> 6), the plain step's result. Nodes
// from 0 to 32767 keep every step inside a lane and leave the upper half of each 32-bit result
// clear, so two results pair up again with a shift and an or.
constexpr int32_t kTrilinearNodeTop = 32767;
// The curves' coordinates that keep a cell's far nodes inside the table.
constexpr int32_t kLastCoordinate = 64 * kLastNode - 1;

struct alignas(16) StepWeights {
  int16_t w[64][8];
};

constexpr StepWeights MakeStepWeights() {
  StepWeights t{};
  for (int f = 0; f < 64; ++f)
    for (int lane = 0; lane < 8; lane += 2) {
      t.w[f][lane] = static_cast<int16_t>(64 - f);
      t.w[f][lane + 1] = static_cast<int16_t>(f);
    }
  return t;
}

constexpr StepWeights kStepWeights = MakeStepWeights();

// A per-axis step of the line conversion: the node offset above bit 10, the fraction's row of
// kStepWeights in bytes below it.
constexpr int kStepOffsetShift = 10;
constexpr uint32_t kStepWeightBits = 0x3F0;

inline __m128i Step(__m128i pairs, __m128i weights) { return _mm_srai_epi32(_mm_madd_epi16(pairs, weights), 6); }
inline __m128i Pair(__m128i a, __m128i b) { return _mm_or_si128(a, _mm_slli_epi32(b, 16)); }
inline __m128i Weights(uint32_t step) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(reinterpret_cast<const char*>(kStepWeights.w) +
                                                         (step & kStepWeightBits)));
}

}  // namespace

bool CColorMatching::PackTrilinear() {
  if (trilinearVersion_ == nodeVersion_) return trilinearUsable_;
  trilinearVersion_ = nodeVersion_;
  trilinearUsable_ = false;
  for (int32_t entry : curves_)
    if (entry < 0 || entry > kLastCoordinate) return false;
  if (!PackNodeLanes(trilinearPacked_, 0, kTrilinearNodeTop)) return false;
  constexpr uint32_t kStride[3] = {kTableNodes * kTableNodes, kTableNodes, 1};
  axisSteps_.resize(kSegmentCount * 3 * kCurveEntries);
  for (int s = 0; s < kSegmentCount; ++s)
    for (int k = 0; k < 3; ++k)
      for (int byte = 0; byte < kCurveEntries; ++byte) {
        const uint32_t coordinate = static_cast<uint32_t>(CurveEntry(s, byte)[k]);
        axisSteps_[(static_cast<std::size_t>(s) * 3 + k) * kCurveEntries + byte] =
            (coordinate >> 6) * kStride[k] << kStepOffsetShift | (coordinate & 63) * sizeof kStepWeights.w[0];
      }
  trilinearUsable_ = true;
  return true;
}

#else

bool CColorMatching::PackTrilinear() { return false; }

#endif

#if defined(__x86_64__)

namespace {

// A pixel's cell: the steps of its three axes and the cell's first node.
struct TrilinearCell {
  uint32_t e0, e1, e2;
  const uint64_t* n;
};

inline TrilinearCell CellOf(const uint64_t* packed, const uint32_t* axis, BYTE b0, BYTE b1, BYTE b2) {
  TrilinearCell c;
  c.e0 = axis[b2];
  c.e1 = axis[CColorMatching::kCurveEntries + b1];
  c.e2 = axis[2 * CColorMatching::kCurveEntries + b0];
  c.n = packed + (c.e0 >> kStepOffsetShift) + (c.e1 >> kStepOffsetShift) + (c.e2 >> kStepOffsetShift);
  return c;
}

// (r + 8) >> 4 of the interpolated components, clamped to a byte by the unsigned pack: the pixel
// in the low three bytes.
inline uint32_t TrilinearPixel(__m128i r) {
  const __m128i scaled = _mm_srai_epi32(_mm_add_epi32(r, _mm_set1_epi32(8)), 4);
  const __m128i words = _mm_packs_epi32(scaled, scaled);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

// The trilinear interpolation of one pixel of a segment with the packed nodes and axis steps.
struct TrilinearKernel {
  const uint64_t* packed;  // the segment's nodes
  const uint32_t* axis;    // the segment's steps for axes 0, 1 and 2

  uint32_t operator()(BYTE b0, BYTE b1, BYTE b2) const {
    const auto [e0, e1, e2, n] = CellOf(packed, axis, b0, b1, b2);
    constexpr std::size_t s0 = NodeIndex(1, 0, 0), s1 = NodeIndex(0, 1, 0);
    // Each load holds a node and its neighbour along axis 2.
    const __m128i l00 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n));
    const __m128i l10 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + s0));
    const __m128i l01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + s1));
    const __m128i l11 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + s0 + s1));
    // Axis 0, then axis 2, then axis 1.
    const __m128i w0 = Weights(e0);
    const __m128i a00 = Step(_mm_unpacklo_epi16(l00, l10), w0), a01 = Step(_mm_unpackhi_epi16(l00, l10), w0);
    const __m128i a10 = Step(_mm_unpacklo_epi16(l01, l11), w0), a11 = Step(_mm_unpackhi_epi16(l01, l11), w0);
    const __m128i w2 = Weights(e2);
    return TrilinearPixel(Step(Pair(Step(Pair(a00, a01), w2), Step(Pair(a10, a11), w2)), Weights(e1)));
  }
};

// A node and its neighbour along axis 2 from each of two rows, in the two halves.
__attribute__((target("avx2"))) inline __m256i Rows(const uint64_t* row0, const uint64_t* row1) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1)), 1);
}

// The same steps with 256-bit vectors: the cell's two rows along axis 1 side by side, so that
// axis 0 and axis 2 take one multiply-add each for both rows.
struct TrilinearKernelAvx2 {
  const uint64_t* packed;
  const uint32_t* axis;

  __attribute__((target("avx2"))) uint32_t operator()(BYTE b0, BYTE b1, BYTE b2) const {
    const auto [e0, e1, e2, n] = CellOf(packed, axis, b0, b1, b2);
    constexpr std::size_t s0 = NodeIndex(1, 0, 0), s1 = NodeIndex(0, 1, 0);
    const __m256i near = Rows(n, n + s1), far = Rows(n + s0, n + s0 + s1);
    const __m256i w0 = _mm256_broadcastsi128_si256(Weights(e0));
    // (a00 | a10) and (a01 | a11): axis 0 at axis-2 index 0 and 1 of each row.
    const __m256i a0 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(near, far), w0), 6);
    const __m256i a1 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(near, far), w0), 6);
    const __m256i w2 = _mm256_broadcastsi128_si256(Weights(e2));
    const __m256i b = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_or_si256(a0, _mm256_slli_epi32(a1, 16)), w2), 6);
    return TrilinearPixel(Step(Pair(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1)), Weights(e1)));
  }
};

std::atomic<bool> wideVectorsAllowed{true};

bool WideVectors() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && wideVectorsAllowed.load(std::memory_order_relaxed);
}

// The kernel of each segment.
template <typename Kernel>
auto TrilinearKernels(const uint64_t* packed, const uint32_t* steps) {
  return [packed, steps](int segment) {
    return Kernel{packed + static_cast<std::size_t>(segment) * kNodesPerTable,
                  steps + static_cast<std::size_t>(segment) * 3 * CColorMatching::kCurveEntries};
  };
}

}  // namespace

template <typename Source>
void CColorMatching::ConvertTrilinear(const Source& in, BYTE* out, std::size_t pixels) const {
  const uint64_t* packed = trilinearPacked_.data();
  const uint32_t* steps = axisSteps_.data();
  if (WideVectors()) {
    // The whole walk is compiled for the wider vectors, the kernel inlined into it.
    [&]() __attribute__((target("avx2"), flatten)) {
      ConvertRuns(in, out, pixels, true, TrilinearKernels<TrilinearKernelAvx2>(packed, steps));
    }();
    return;
  }
  ConvertRuns(in, out, pixels, true, TrilinearKernels<TrilinearKernel>(packed, steps));
}

#endif

int CColorMatching::ConvertLine(BYTE* pixels, std::size_t bytes) {
  if (!tablesReady_) return 1;
#if defined(__x86_64__)
  if (PackTrilinear()) {
    ConvertTrilinear(PackedPixels{pixels}, pixels, bytes / 3);
    return 1;
  }
#endif
  WalkSegments(pixels, bytes, [this](BYTE* pixel, int segment) {
    const int c0 = CurveEntry(segment, pixel[2])[0], c1 = CurveEntry(segment, pixel[1])[1],
              c2 = CurveEntry(segment, pixel[0])[2];
    int32_t r[3];
    InterpolateTrilinear(Node(segment, 0, 0, 0), c0 >> 6, c1 >> 6, c2 >> 6, c0 & 63, c1 & 63, c2 & 63, r);
    pixel[2] = NodeToByte(r[0]);
    pixel[1] = NodeToByte(r[1]);
    pixel[0] = NodeToByte(r[2]);
  });
  return 1;
}

int CColorMatching::ConvertPlanes(const std::array<const BYTE*, 3>& planes, BYTE* out, std::size_t pixels) {
#if defined(__x86_64__)
  if (tablesReady_ && PackTrilinear()) {
    ConvertTrilinear(PlanarPixels{planes}, out, pixels);
    return 1;
  }
#endif
  return SortAndConvert(planes, out, pixels);
}

int CColorMatching::SortAndConvert(const std::array<const BYTE*, 3>& planes, BYTE* out, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t k = 0; k < 3; ++k) out[3 * i + k] = planes[k][i];
  return ConvertLine(out, 3 * pixels);
}

void CColorMatching::AllowWideVectors(bool allow) {
#if defined(__x86_64__)
  wideVectorsAllowed.store(allow, std::memory_order_relaxed);
#else
  (void)allow;
#endif
}

void CColorMatching::ReadyLineConversion() {
  if (tablesReady_) PackTrilinear();
}

int CColorMatching::Prepare(int, int, int, int) { return 0; }

bool CColorMatching::ReadTables(std::span<const BYTE> page, bool withCurves) {
  const std::span<const BYTE> block = CalibrationBlockOf(page);
  if (block.empty()) return false;
  std::string file;
  if (!ReadCacheBytes(cachePath_, CacheFileSize(withCurves), file)) return false;
  const BYTE* in = reinterpret_cast<const BYTE*>(file.data());
  if (!CacheHeaderMatches({in, kCacheHeaderSize}, block, !withCurves)) return false;
  in += kCacheHeaderSize;
  for (int s = 0; s < kSegmentCount; ++s) {
    if (withCurves && !GetU16s(in, MutableCurveEntry(s, 0), kCurveEntries * 3, kCurveTop)) return false;
    // Any node value is safe to interpolate (the sampling may place nominal colours a little past
    // the top of the scale); a curve entry must keep its node index below the last node.
    if (!GetU16s(in, MutableNode(s, 0), kNodesPerTable * 3, 0xFFFF)) return false;
  }
  return true;
}

bool CColorMatching::WriteTables(std::span<const BYTE> page, bool withCurves) {
  if (cachePath_.empty() || !plat::MakeFolders(cachePath_.parent_path())) return false;
  plat::AtomicFile file;
  if (!file.Open(cachePath_, 0644)) return false;
  if (!file.Write(MakeCacheHeader(page, withCurves ? kCacheFormat1 : kCacheFormat2))) return false;
  std::string segment;
  for (int s = 0; s < kSegmentCount; ++s) {
    segment.clear();
    if (withCurves) {
      const int32_t* curve = CurveEntry(s, 0);
      for (std::size_t i = 0; i < kCurveEntries * 3; ++i) PutU16(segment, curve[i]);
    }
    const int32_t* table = Node(s, 0, 0, 0);
    for (std::size_t i = 0; i < kNodesPerTable * 3; ++i) PutU16(segment, table[i]);
    if (!file.Write(segment)) return false;
  }
  return file.Commit();
}

int CColorMatching::ReadCacheFile(std::span<const BYTE> page) { return ReadTables(page, true) ? 1 : 0; }

int CColorMatching::WriteCacheFile(std::span<const BYTE> page) { return WriteTables(page, true) ? 1 : 0; }

void CColorMatching::ResetDistances() {
  nodeDistances_.assign(kNodesPerTable, kUnreached);
}

void CColorMatching::BuildTables(const BYTE* block) {
  for (int s = 0; s < kSegmentCount; ++s) BuildSegment(block, s);
}

void CColorMatching::BuildSegment(const BYTE* block, int segment) {
  ChartGrid grid{};
  int minimum[3] = {std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
  int maximum[3] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  for (int i0 = 0; i0 < kChartLevels; ++i0)
    for (int i1 = 0; i1 < kChartLevels; ++i1)
      for (int i2 = 0; i2 < kChartLevels; ++i2)
        for (int k = 0; k < 3; ++k) {
          const int v = MeasuredValue(block, segment, i0, i1, i2, k);
          grid[i0 + 1][i1 + 1][i2 + 1][k] = v;
          minimum[k] = std::min(minimum[k], v);
          maximum[k] = std::max(maximum[k], v);
        }

  // A component whose values are all equal has no range to stretch; it is taken as 1.
  int64_t range[3];
  for (int k = 0; k < 3; ++k) range[k] = std::max<int64_t>(maximum[k] - minimum[k], 1);
  for (int i0 = 1; i0 <= kChartLevels; ++i0)
    for (int i1 = 1; i1 <= kChartLevels; ++i1)
      for (int i2 = 1; i2 <= kChartLevels; ++i2)
        for (int k = 0; k < 3; ++k) {
          int64_t& v = grid[i0][i1][i2][k];
          v = (v - minimum[k]) * kTop / range[k];
        }

  int divisor = kFirstExponentDivisor;
  for (;; ++divisor) {
    const double gamma = static_cast<double>(kFirstExponentDivisor) / divisor;
    int below = 0;
    for (int i0 = 1; i0 <= kChartLevels; ++i0)
      for (int i1 = 1; i1 <= kChartLevels; ++i1)
        for (int i2 = 1; i2 <= kChartLevels; ++i2)
          for (int k = 0; k < 3; ++k) below += PowerLevel(static_cast<int>(grid[i0][i1][i2][k]), gamma) < 2048;
    if (below < 337 || divisor == kLastExponentDivisor) break;
  }
  exponentDivisor_[segment] = divisor;
  const double gamma = static_cast<double>(kFirstExponentDivisor) / divisor;
  for (int i0 = 1; i0 <= kChartLevels; ++i0)
    for (int i1 = 1; i1 <= kChartLevels; ++i1)
      for (int i2 = 1; i2 <= kChartLevels; ++i2)
        for (int k = 0; k < 3; ++k) grid[i0][i1][i2][k] = PowerLevel(static_cast<int>(grid[i0][i1][i2][k]), gamma);

  FillChartBorder(grid, kTop);
  ResetDistances();

  // Scatter: samples spread evenly through every cell of the grid, each giving the nearest table
  // node the nominal colour it stands for, unless a nearer sample already did.
  constexpr int n = kSamplesPerCellAxis;
  int32_t* table = MutableNode(segment, 0);
  for (int a = 0; a < kGridSize - 1; ++a) {
    for (int b = 0; b < kGridSize - 1; ++b) {
      for (int c = 0; c < kGridSize - 1; ++c) {
        int32_t nearA[2][2][3], stepA[2][2][3];
        for (int db = 0; db < 2; ++db)
          for (int dc = 0; dc < 2; ++dc)
            for (int k = 0; k < 3; ++k) {
              nearA[db][dc][k] = static_cast<int32_t>(grid[a][b + db][c + dc][k] * 256);
              stepA[db][dc][k] = static_cast<int32_t>((grid[a + 1][b + db][c + dc][k] * 256 - nearA[db][dc][k]) / n);
            }
        for (int u = 0; u <= n; ++u) {
          const int32_t nominal0 = kNominalLevel[a] + ((kNominalLevel[a + 1] - kNominalLevel[a]) * u + 16) / 32;
          int32_t edge[2][2][3];
          for (int db = 0; db < 2; ++db)
            for (int dc = 0; dc < 2; ++dc)
              for (int k = 0; k < 3; ++k) edge[db][dc][k] = nearA[db][dc][k] + u * stepA[db][dc][k];
          int32_t stepB[2][3];
          for (int dc = 0; dc < 2; ++dc)
            for (int k = 0; k < 3; ++k) stepB[dc][k] = (edge[1][dc][k] - edge[0][dc][k]) / n;
          for (int v = 0; v <= n; ++v) {
            const int32_t nominal1 = kNominalLevel[b] + ((kNominalLevel[b + 1] - kNominalLevel[b]) * v + 16) / 32;
            int32_t line[2][3];
            for (int dc = 0; dc < 2; ++dc)
              for (int k = 0; k < 3; ++k) line[dc][k] = edge[0][dc][k] + v * stepB[dc][k];
            int32_t stepC[3];
            for (int k = 0; k < 3; ++k) stepC[k] = (line[1][k] - line[0][k]) / n;
            for (int w = 0; w <= n; ++w) {
              int node[3], distance = 0;
              bool inside = true;
              for (int k = 0; k < 3; ++k) {
                const int32_t position = (line[0][k] + w * stepC[k] + 128) >> 8;
                node[k] = (position + 32) >> 6;
                inside = inside && node[k] >= 0 && node[k] <= kLastNode;
                const int32_t off = position - 64 * node[k];
                distance += off * off;
              }
              if (!inside) continue;
              const std::size_t index = NodeIndex(node[0], node[1], node[2]);
              if (distance >= nodeDistances_[index]) continue;
              nodeDistances_[index] = distance;
              int32_t* value = table + index * 3;
              value[0] = nominal0;
              value[1] = nominal1;
              value[2] = kNominalLevel[c] + ((kNominalLevel[c + 1] - kNominalLevel[c]) * w + 16) / 32;
            }
          }
        }
      }
    }
  }

  FillUnreachedNodes(segment, false);

  int32_t* curve = MutableCurveEntry(segment, 0);
  for (int o = 0; o < kCurveEntries; ++o) {
    for (int k = 0; k < 3; ++k) {
      const int64_t y = (16 * o - minimum[k]) * int64_t{kTop} / range[k];
      int32_t entry;
      if (y < 0) entry = 0;
      else if (y > kTop - 1) entry = kCurveTop;
      else {
        entry = PowerLevel(static_cast<int>(y), gamma);
        if (entry >= kTop) entry = kCurveTop;
      }
      curve[o * 3 + k] = entry;
    }
  }
}

void CColorMatching::FillUnreachedNodes(int segment, bool cornersFirst) {
  auto fill = [&](int a, int b, int c) {
    if (Distance(a, b, c) != kUnreached) return;
    const GridPoint point = ComputeGridPoint(segment, a, b, c);
    std::copy_n(point.value, 3, MutableNode(segment, NodeIndex(a, b, c)));
  };
  if (cornersFirst) {
    for (int a : {0, kLastNode})
      for (int b : {0, kLastNode})
        for (int c : {0, kLastNode}) fill(a, b, c);
  }
  const int firstOfLaterEdges = cornersFirst ? 1 : 0;
  for (int j = 1; j < kLastNode; ++j) {
    fill(j, 0, 0), fill(j, 0, kLastNode), fill(j, kLastNode, 0), fill(j, kLastNode, kLastNode);
  }
  for (int k = firstOfLaterEdges; k < kLastNode; ++k) {
    fill(0, k, 0), fill(0, k, kLastNode), fill(kLastNode, k, 0), fill(kLastNode, k, kLastNode);
  }
  for (int l = firstOfLaterEdges; l < kLastNode; ++l) {
    fill(0, 0, l), fill(0, kLastNode, l), fill(kLastNode, 0, l), fill(kLastNode, kLastNode, l);
  }
  for (int side : {0, kLastNode})
    for (int i = 1; i < kLastNode; ++i)
      for (int j = 1; j < kLastNode; ++j) fill(side, i, j);
  for (int side : {0, kLastNode})
    for (int i = 1; i < kLastNode; ++i)
      for (int j = 1; j < kLastNode; ++j) fill(i, side, j);
  for (int side : {0, kLastNode})
    for (int i = 1; i < kLastNode; ++i)
      for (int j = 1; j < kLastNode; ++j) fill(i, j, side);
  for (int a = 1; a < kLastNode; ++a)
    for (int b = 1; b < kLastNode; ++b)
      for (int c = 1; c < kLastNode; ++c) fill(a, b, c);
}

GridPoint CColorMatching::ComputeGridPoint(int segment, int a, int b, int c) {
  return InterpolateGridPoint(segment, a, b, c, kTop);
}

GridPoint CColorMatching::InterpolateGridPoint(int segment, int a, int b, int c, int32_t endValue) {
  const int at[3] = {a, b, c};
  GridPoint point{};
  for (int k = 0; k < 3; ++k) {
    const int index = at[k];
    if (index == 0) continue;
    if (index == kLastNode) {
      point.value[k] = endValue;
      continue;
    }
    int position[3] = {a, b, c};
    auto valueAt = [&](int i, int32_t& value) {
      position[k] = i;
      if (Distance(position[0], position[1], position[2]) == kUnreached) return false;
      value = MutableNode(segment, NodeIndex(position[0], position[1], position[2]))[k];
      return true;
    };
    // The fill order gives every line end points; should one be missing all the same, the ends of
    // the scale stand in for it.
    int low = 0, high = kLastNode;
    int32_t lowValue = 0, highValue = endValue;
    for (int i = index - 1; i >= 0; --i) {
      if (valueAt(i, lowValue)) {
        low = i;
        break;
      }
    }
    for (int i = index + 1; i <= kLastNode; ++i) {
      if (valueAt(i, highValue)) {
        high = i;
        break;
      }
    }
    point.value[k] = lowValue + (highValue - lowValue) * (index - low) / (high - low);
  }
  Distance(a, b, c) = kFilled;
  return point;
}

}  // namespace nk

#include "scanner/color/ColorMatching.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

int CColorMatching::ConvertLine(BYTE* pixels, std::size_t bytes) {
  if (!tablesReady_) return 1;
  WalkSegments(pixels, bytes, [this](BYTE* pixel, int segment) {
    const int32_t* in[3] = {CurveEntry(segment, pixel[2]), CurveEntry(segment, pixel[1]),
                            CurveEntry(segment, pixel[0])};
    const int i0 = in[0][0] >> 6, i1 = in[1][1] >> 6, i2 = in[2][2] >> 6;
    const int f0 = in[0][0] & 63, f1 = in[1][1] & 63, f2 = in[2][2] & 63;
    const int32_t* n[2][2][2];
    for (int d0 = 0; d0 < 2; ++d0)
      for (int d1 = 0; d1 < 2; ++d1)
        for (int d2 = 0; d2 < 2; ++d2) n[d0][d1][d2] = Node(segment, i0 + d0, i1 + d1, i2 + d2);
    auto step = [](int32_t a, int32_t b, int f) { return a + (((b - a) * f) >> 6); };
    BYTE out[3];
    for (int k = 0; k < 3; ++k) {
      // Axis 0, then axis 2, then axis 1.
      const int32_t a00 = step(n[0][0][0][k], n[1][0][0][k], f0), a01 = step(n[0][0][1][k], n[1][0][1][k], f0);
      const int32_t a10 = step(n[0][1][0][k], n[1][1][0][k], f0), a11 = step(n[0][1][1][k], n[1][1][1][k], f0);
      out[k] = NodeToByte(step(step(a00, a01, f2), step(a10, a11, f2), f1));
    }
    pixel[2] = out[0];
    pixel[1] = out[1];
    pixel[0] = out[2];
  });
  return 1;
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

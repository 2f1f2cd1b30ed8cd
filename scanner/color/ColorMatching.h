#pragma once
// Colour matching of the wide-format colour scanners: each sensor segment of a line renders colours
// a little differently, so every segment gets a 65 x 65 x 65 correction table built from the
// factory's chart measurements, and each pixel of a 24-bit line goes through the table of the
// segment that read it. The tables take long to build and are cached in "COLORCAL.DAT".
//
// Three generations: CColorMatching (input curves, trilinear), CColorMatching2 (raw 12-bit
// measurements, tetrahedral) and CColorMatching3 (one table from the model's characterisation,
// no calibration data).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/core/Types.h"
#include "scanner/color/CalibrationBlock.h"

namespace nk {

constexpr int kTableNodes = 65;  // per axis; one node step is 64 on the 12-bit scale
constexpr int kLastNode = kTableNodes - 1;
constexpr std::size_t kNodesPerTable = static_cast<std::size_t>(kTableNodes) * kTableNodes * kTableNodes;

constexpr std::size_t NodeIndex(int i0, int i1, int i2) {
  return (static_cast<std::size_t>(i0) * kTableNodes + static_cast<std::size_t>(i1)) * kTableNodes +
         static_cast<std::size_t>(i2);
}

// The three components of one table node.
struct GridPoint {
  int32_t value[3];
};

// The first generation's trilinear interpolation at node (i0, i1, i2) with fractions 0-63: axis 0,
// then axis 2, then axis 1, each step a + (((b − a)·f) >> 6), per component before scaling.
inline void InterpolateTrilinear(const int32_t* table, int i0, int i1, int i2, int f0, int f1, int f2,
                                 int32_t out[3]) {
  const int32_t* n[2][2][2];
  for (int d0 = 0; d0 < 2; ++d0)
    for (int d1 = 0; d1 < 2; ++d1)
      for (int d2 = 0; d2 < 2; ++d2) n[d0][d1][d2] = table + NodeIndex(i0 + d0, i1 + d1, i2 + d2) * 3;
  auto step = [](int32_t a, int32_t b, int f) { return a + (((b - a) * f) >> 6); };
  for (int k = 0; k < 3; ++k) {
    const int32_t a00 = step(n[0][0][0][k], n[1][0][0][k], f0), a01 = step(n[0][0][1][k], n[1][0][1][k], f0);
    const int32_t a10 = step(n[0][1][0][k], n[1][1][0][k], f0), a11 = step(n[0][1][1][k], n[1][1][1][k], f0);
    out[k] = step(step(a00, a01, f2), step(a10, a11, f2), f1);
  }
}

class CColorMatching {
 public:
  static constexpr int kCurveEntries = 256;
  // A node that no sample has reached, and one filled by ComputeGridPoint.
  static constexpr int32_t kUnreached = 100000000;
  static constexpr int32_t kFilled = -1;

  CColorMatching();
  virtual ~CColorMatching();
  CColorMatching(const CColorMatching&) = delete;
  CColorMatching& operator=(const CColorMatching&) = delete;

  // Geometry, set by the scan start.
  void SetLineWidth(int32_t pixels) { lineWidth_ = pixels; }
  void SetOutputBits(int32_t bits) { outputBits_ = bits; }
  void SetSegmentWidths(const std::array<int32_t, kSegmentCount>& widths) { segmentWidths_ = widths; }
  void SetCutSensorFlag(int32_t flag) { cutSensor_ = flag; }
  int32_t LineWidth() const { return lineWidth_; }
  int32_t OutputBits() const { return outputBits_; }
  int32_t CutSensorFlag() const { return cutSensor_; }

  // The cache file; by default "COLORCAL.DAT" in the per-user cache folder.
  void SetCacheFilePath(std::filesystem::path path) { cachePath_ = std::move(path); }
  const std::filesystem::path& CacheFilePath() const { return cachePath_; }

  // 1 when the tables in memory match the page's calibration block (read from the cache file or
  // rebuilt), 0 when the page's length field is not 6480 or the page is too short for its block.
  virtual int LoadCalibration(std::span<const BYTE> page);
  // Converts in place the line-width pixels of the line (at most bytes / 3 of them); returns 1.
  virtual int ConvertLine(BYTE* pixels, std::size_t bytes);
  // Converts the tables to the standard colour space; 1 when done, 0 for models it does not know.
  virtual int Prepare(int modelIndex, int firmwareVersion, int variant, int option);
  virtual int ReadCacheFile(std::span<const BYTE> page);
  virtual int WriteCacheFile(std::span<const BYTE> page);
  // Builds the five segment tables from a 6480-byte calibration block.
  virtual void BuildTables(const BYTE* block);
  // The interpolated components of an unreached node of the segment being built; marks it filled.
  virtual GridPoint ComputeGridPoint(int segment, int a, int b, int c);

  // The built tables: node (i0, i1, i2) of segment s, and the input curves of the first generation.
  const int32_t* Node(int segment, int i0, int i1, int i2) const {
    return &tables_[(static_cast<std::size_t>(segment) * kNodesPerTable + NodeIndex(i0, i1, i2)) * 3];
  }
  const int32_t* CurveEntry(int segment, int byte) const {
    return &curves_[(static_cast<std::size_t>(segment) * kCurveEntries + static_cast<std::size_t>(byte)) * 3];
  }
  // The exponent divisor B the last first-generation build chose for each segment (γ = 20 / B).
  int ExponentDivisor(int segment) const { return exponentDivisor_[segment]; }

 protected:
  struct WithoutSegmentTables {};
  explicit CColorMatching(WithoutSegmentTables);

  int32_t* MutableNode(int segment, std::size_t node) {
    ++nodeVersion_;
    return &tables_[(static_cast<std::size_t>(segment) * kNodesPerTable + node) * 3];
  }
  // Changes whenever the nodes or curves may have been written, for the tables derived from them.
  uint64_t NodeVersion() const { return nodeVersion_; }
  int32_t* MutableCurveEntry(int segment, int byte) {
    ++nodeVersion_;
    return &curves_[(static_cast<std::size_t>(segment) * kCurveEntries + static_cast<std::size_t>(byte)) * 3];
  }
  int32_t& Distance(int a, int b, int c) { return nodeDistances_[NodeIndex(a, b, c)]; }
  void ResetDistances();

  // The unreached nodes of a segment filled by ComputeGridPoint: edges, faces, then the interior;
  // the second generation fills the eight corners first.
  void FillUnreachedNodes(int segment, bool cornersFirst);
  // ComputeGridPoint's interpolation along each node's axes, with `endValue` at index 64.
  GridPoint InterpolateGridPoint(int segment, int a, int b, int c, int32_t endValue);

  // Steps through the line's pixels, handing each with its segment to `convert`, while the
  // segments last; pixels past the last segment stay as they are.
  template <typename Convert>
  void WalkSegments(BYTE* pixels, std::size_t bytes, Convert convert) const;
  std::size_t PixelsToConvert(std::size_t bytes) const;

  // The nodes of every segment for the line conversions that interpolate the three components at
  // once: 16-bit lanes, component 2 first, the fourth lane 0. False (and `packed` left as it is)
  // when a component lies outside [low, high].
  bool PackNodeLanes(std::vector<uint64_t>& packed, int32_t low, int32_t high) const;

  bool ReadTables(std::span<const BYTE> page, bool withCurves);
  bool WriteTables(std::span<const BYTE> page, bool withCurves);

  // The tables were changed in place (converted to standard RGB): they no longer stand for the
  // block they were built from, and the next load reads or builds them again.
  void ForgetBuiltBlock() { builtBlockValid_ = false; }

  // Whether the tables hold anything that colour matching can use (loaded, built or prepared).
  bool tablesReady_ = false;

 private:
  void BuildSegment(const BYTE* block, int segment);
  // The packed nodes and per-axis curve steps of the line conversion, remade after the tables
  // changed; false when they cannot give the plain interpolation's results exactly.
  bool PackTrilinear();

  int32_t lineWidth_ = 0;
  int32_t outputBits_ = 0;
  std::array<int32_t, kSegmentCount> segmentWidths_{};
  int32_t cutSensor_ = 0;
  std::array<BYTE, kCalibrationBlockSize> builtBlock_{};
  bool builtBlockValid_ = false;  // the tables in memory were built from builtBlock_
  std::vector<int32_t> tables_;
  uint64_t nodeVersion_ = 0;
  std::vector<int32_t> curves_;
  std::vector<int32_t> nodeDistances_;
  std::array<int, kSegmentCount> exponentDivisor_{};
  std::filesystem::path cachePath_;
  std::vector<uint64_t> trilinearPacked_;
  // Per segment and axis, for each byte: the node offset of its curve entry and its fraction.
  std::vector<uint32_t> axisSteps_;
  uint64_t trilinearVersion_ = ~uint64_t{0};
  bool trilinearUsable_ = false;
};

template <typename Convert>
void CColorMatching::WalkSegments(BYTE* pixels, std::size_t bytes, Convert convert) const {
  int segment = 0;
  while (segment < kSegmentCount && segmentWidths_[segment] == 0) ++segment;
  if (segment == kSegmentCount) return;
  int64_t limit = segmentWidths_[segment];
  const std::size_t count = PixelsToConvert(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<int64_t>(i) > limit) {
      if (++segment == kSegmentCount) return;
      limit += segmentWidths_[segment];
    }
    convert(pixels + 3 * i, segment);
  }
}

}  // namespace nk

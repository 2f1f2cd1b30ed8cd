#pragma once
// Colour matching of the wide-format colour scanners: each sensor segment of a line renders colours
// a little differently, so every segment gets a 65 x 65 x 65 correction table built from the
// factory's chart measurements, and each pixel of a 24-bit line goes through the table of the
// segment that read it. The tables take long to build and are cached in "COLORCAL.DAT".
//
// Three generations: CColorMatching (input curves, trilinear), CColorMatching2 (raw 12-bit
// measurements, tetrahedral) and CColorMatching3 (one table from the model's characterisation,
// no calibration data).

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <type_traits>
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

// A line's pixels as the line conversions read them: three bytes each side by side, or byte k of
// every pixel in plane k.
struct PackedPixels {
  const BYTE* line;
  BYTE At(std::size_t i, int k) const { return line[3 * i + static_cast<std::size_t>(k)]; }
};
struct PlanarPixels {
  std::array<const BYTE*, 3> planes;
  BYTE At(std::size_t i, int k) const { return planes[static_cast<std::size_t>(k)][i]; }
};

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
  // The same conversion of a line held in three planes: pixel i is (planes[0][i], planes[1][i],
  // planes[2][i]) and goes to out + 3i, converted as ConvertLine would convert it or, past the
  // pixels it converts, as it is. `out` holds 3 x `pixels` bytes and shares none with the planes.
  virtual int ConvertPlanes(const std::array<const BYTE*, 3>& planes, BYTE* out, std::size_t pixels);
  // Makes the line conversion's own forms of the tables now, at the scan start, so that the first
  // line does not wait for them (the conversion makes them itself otherwise).
  virtual void ReadyLineConversion();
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
  // The first `count` pixels in runs [begin, end) of one segment each, in line order, as
  // WalkSegments hands them out; answers the pixel where the segments ran out (`count` if they
  // did not).
  template <typename Run>
  std::size_t ForEachSegmentRun(std::size_t count, Run run) const;
  // Converts `pixels` pixels of `in` to `out`, in place for packed pixels (out is in.line). Each
  // run of a segment goes through `kernelFor(segment)`, a function of a pixel's three bytes that
  // answers the converted pixel in its low three bytes; without `bySegment` the converted pixels
  // are one run of segment 0. Pixels past the converted ones are copied as they are.
  template <typename Source, typename KernelFor>
  void ConvertRuns(const Source& in, BYTE* out, std::size_t pixels, bool bySegment, KernelFor kernelFor) const;
  // The plain way to ConvertPlanes: the pixels put together in `out`, then ConvertLine.
  int SortAndConvert(const std::array<const BYTE*, 3>& planes, BYTE* out, std::size_t pixels);

  // The nodes of every segment for the line conversions that interpolate the three components at
  // once: 16-bit lanes, component 2 first, the fourth lane 0. False (and `packed` left as it is)
  // when a component lies outside [low, high].
  bool PackNodeLanes(std::vector<uint64_t>& packed, int32_t low, int32_t high) const;

  bool ReadTables(std::span<const BYTE> page, bool withCurves);
  bool WriteTables(std::span<const BYTE> page, bool withCurves);

  // Whether the first generation's line conversion may take 256-bit vectors where the processor
  // has them (the default); tests turn them off to check the 128-bit form.
  static void AllowWideVectors(bool allow);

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
  // The fast line conversion, once PackTrilinear said yes.
  template <typename Source>
  void ConvertTrilinear(const Source& in, BYTE* out, std::size_t pixels) const;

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

template <typename Run>
std::size_t CColorMatching::ForEachSegmentRun(std::size_t count, Run run) const {
  int segment = 0;
  while (segment < kSegmentCount && segmentWidths_[segment] == 0) ++segment;
  if (segment == kSegmentCount) return 0;
  int64_t limit = segmentWidths_[segment];
  std::size_t i = 0;
  while (i < count) {
    // A pixel past the limit moves on to the next segment, one segment a pixel.
    if (static_cast<int64_t>(i) > limit) {
      if (++segment == kSegmentCount) return i;
      limit += segmentWidths_[segment];
    }
    // Pixel i goes through this segment, and so does every later one up to the limit.
    const std::size_t end =
        limit >= static_cast<int64_t>(i) ? std::min(count, static_cast<std::size_t>(limit) + 1) : i + 1;
    run(i, end, segment);
    i = end;
  }
  return count;
}

template <typename Convert>
void CColorMatching::WalkSegments(BYTE* pixels, std::size_t bytes, Convert convert) const {
  ForEachSegmentRun(PixelsToConvert(bytes), [&](std::size_t begin, std::size_t end, int segment) {
    for (std::size_t i = begin; i < end; ++i) convert(pixels + 3 * i, segment);
  });
}

template <typename Source, typename KernelFor>
void CColorMatching::ConvertRuns(const Source& in, BYTE* out, std::size_t pixels, bool bySegment,
                                 KernelFor kernelFor) const {
  constexpr bool kInPlace = std::is_same_v<Source, PackedPixels>;
  auto run = [&](std::size_t begin, std::size_t end, int segment) {
    const auto kernel = kernelFor(segment);
    std::size_t i = begin;
    if constexpr (!kInPlace && std::endian::native == std::endian::little) {
      // Out of place, every pixel but the line's last is stored as four bytes; the fourth is the
      // next pixel's first, written after it.
      for (const std::size_t wide = std::min(end, pixels - 1); i < wide; ++i) {
        const uint32_t v = kernel(in.At(i, 0), in.At(i, 1), in.At(i, 2));
        std::memcpy(out + 3 * i, &v, 4);
      }
    }
    for (; i < end; ++i) {
      const uint32_t v = kernel(in.At(i, 0), in.At(i, 1), in.At(i, 2));
      out[3 * i] = static_cast<BYTE>(v);
      out[3 * i + 1] = static_cast<BYTE>(v >> 8);
      out[3 * i + 2] = static_cast<BYTE>(v >> 16);
    }
  };
  const std::size_t count = PixelsToConvert(3 * pixels);
  std::size_t done = count;
  if (bySegment) {
    done = ForEachSegmentRun(count, run);
  } else if (count > 0) {
    run(0, count, 0);
  }
  if constexpr (!kInPlace) {
    for (std::size_t i = done; i < pixels; ++i)
      for (int k = 0; k < 3; ++k) out[3 * i + static_cast<std::size_t>(k)] = in.At(i, k);
  }
}

}  // namespace nk

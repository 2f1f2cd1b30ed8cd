#pragma once
// Calibration pages and colour-matching objects for the colour tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/Types.h"
#include "scanner/color/CalibrationBlock.h"
#include "scanner/color/ColorMatching.h"
#include "scanner/color/ColorMatching2.h"

namespace colortest {

// A page whose segment s measured component k of patch (i0, i1, i2) as value(s, k, level).
inline std::vector<BYTE> MakePage(const std::function<int(int segment, int k, int level)>& value) {
  std::vector<BYTE> page(nk::kCalibrationPageSize, 0);
  page[1] = 1;
  page[3] = 1;
  plat::WriteBE16(&page[4], nk::kCalibrationBlockSize);
  for (int s = 0; s < nk::kSegmentCount; ++s)
    for (int i0 = 0; i0 < 6; ++i0)
      for (int i1 = 0; i1 < 6; ++i1)
        for (int i2 = 0; i2 < 6; ++i2) {
          const int level[3] = {i0, i1, i2};
          for (int k = 0; k < 3; ++k) {
            const std::size_t at = 6 + s * nk::kSegmentRecordSize + ((i0 * 6 + i1) * 6 + i2) * 6 + k * 2;
            plat::WriteBE16(&page[at], static_cast<uint32_t>(value(s, k, level[k])));
          }
        }
  return page;
}

// Every segment measured exactly the nominal values.
inline std::vector<BYTE> IdentityPage() {
  return MakePage([](int, int, int level) { return nk::kChartStep * level; });
}

// Counts the calls of the expensive steps; `fake` replaces the build by a cheap pattern.
template <typename Base>
class Counting : public Base {
 public:
  explicit Counting(bool fake = false) : fake_(fake) {}
  int reads = 0, builds = 0, writes = 0;

  int ReadCacheFile(std::span<const BYTE> page) override {
    ++reads;
    return Base::ReadCacheFile(page);
  }
  int WriteCacheFile(std::span<const BYTE> page) override {
    ++writes;
    return Base::WriteCacheFile(page);
  }
  void BuildTables(const BYTE* block) override {
    ++builds;
    if (!fake_) return Base::BuildTables(block);
    // A pattern that depends on the block, so that tables of different blocks differ; node values
    // use all 16 bits (sampling can put nominal colours past the top of the scale).
    for (int s = 0; s < nk::kSegmentCount; ++s) {
      int32_t* node = this->MutableNode(s, 0);
      for (std::size_t i = 0; i < nk::kNodesPerTable * 3; ++i) node[i] = static_cast<int32_t>((i * 7919 + s + block[s * nk::kSegmentRecordSize + 1]) % 65536);
      for (int o = 0; o < 256; ++o)
        for (int k = 0; k < 3; ++k) this->MutableCurveEntry(s, o)[k] = (o * 16 + k + s) % 4089;
    }
  }

  // Test access to the tables.
  int32_t* EditNode(int segment, int i0, int i1, int i2) { return this->MutableNode(segment, nk::NodeIndex(i0, i1, i2)); }
  int32_t* EditCurve(int segment, int byte) { return this->MutableCurveEntry(segment, byte); }
  void SetReady() { this->tablesReady_ = true; }
  static void AllowWideVectors(bool allow) { Base::AllowWideVectors(allow); }

 private:
  bool fake_;
};

// Byte k of every pixel of a 24-bit line, in plane k.
inline std::array<std::vector<BYTE>, 3> SplitPlanes(const std::vector<BYTE>& line) {
  std::array<std::vector<BYTE>, 3> planes;
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t i = k; i < line.size(); i += 3) planes[k].push_back(line[i]);
  return planes;
}

// The line conversion of the first two generations against their plain interpolations, for every
// colour whose byte 2 lies in [firstPlane, endPlane): each plane of 65,536 colours goes through one
// segment, the segments in turn. Answers the number of colours that came out otherwise; the same
// colours given in three planes must come out as the line gives them.
inline int64_t ColoursUnlikeTheTables(nk::CColorMatching& matching, bool trilinear, int firstPlane = 0,
                                      int endPlane = 256) {
  constexpr int32_t kPixels = 256 * 256;
  matching.SetLineWidth(kPixels);
  std::vector<BYTE> line(3 * kPixels);
  int64_t mismatches = 0;
  for (int b2 = firstPlane; b2 < endPlane; ++b2) {
    const int segment = b2 % nk::kSegmentCount;
    std::array<int32_t, nk::kSegmentCount> widths{};
    widths[segment] = kPixels;
    matching.SetSegmentWidths(widths);
    for (int i = 0; i < kPixels; ++i) {
      line[3 * i] = static_cast<BYTE>(i & 255);
      line[3 * i + 1] = static_cast<BYTE>(i >> 8);
      line[3 * i + 2] = static_cast<BYTE>(b2);
    }
    const auto planes = SplitPlanes(line);
    std::vector<BYTE> fromPlanes(line.size());
    matching.ConvertPlanes({planes[0].data(), planes[1].data(), planes[2].data()}, fromPlanes.data(), kPixels);
    matching.ConvertLine(line.data(), line.size());
    if (fromPlanes != line && ++mismatches < 5) ADD_FAILURE() << "the planes of plane " << b2 << " came out otherwise";
    for (int i = 0; i < kPixels; ++i) {
      const int p[3] = {b2, i >> 8, i & 255};  // bytes 2, 1, 0: axes 0, 1, 2
      int32_t expected[3];
      if (trilinear) {
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = matching.CurveEntry(segment, p[k])[k];
        nk::InterpolateTrilinear(matching.Node(segment, 0, 0, 0), c[0] >> 6, c[1] >> 6, c[2] >> 6, c[0] & 63,
                                 c[1] & 63, c[2] & 63, expected);
      } else {
        nk::InterpolateTetrahedral(matching.Node(segment, 0, 0, 0), p[0] >> 2, p[1] >> 2, p[2] >> 2, p[0] & 3,
                                   p[1] & 3, p[2] & 3, expected);
      }
      for (int k = 0; k < 3; ++k)
        if (line[3 * i + 2 - k] != std::clamp((expected[k] + 8) >> 4, 0, 255) && ++mismatches < 5)
          ADD_FAILURE() << "colour " << p[0] << "," << p[1] << "," << p[2] << " segment " << segment << " component " << k;
    }
  }
  return mismatches;
}

}  // namespace colortest

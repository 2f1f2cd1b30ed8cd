// Applying colour matching to lines: which segment's table each pixel meets, the interpolations
// of the three generations, and the preparations that convert the tables to standard RGB.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "scanner/color/ColorConversion.h"
#include "scanner/color/ColorMatching.h"
#include "scanner/color/ColorMatching2.h"
#include "scanner/color/ColorMatching3.h"
#include "tests/scanner/color/ColorTestSupport.h"

namespace {

using colortest::Counting;

// Every node of segment s holds 16·(10 + s), so a converted pixel tells its segment.
template <typename Matching>
void MarkSegments(Matching& matching) {
  for (int s = 0; s < nk::kSegmentCount; ++s) {
    int32_t* node = matching.EditNode(s, 0, 0, 0);
    std::fill(node, node + nk::kNodesPerTable * 3, 16 * (10 + s));
    for (int o = 0; o < 256; ++o)
      for (int k = 0; k < 3; ++k) matching.EditCurve(s, o)[k] = 16 * o;
  }
  matching.SetReady();
}

// The segment each pixel was converted with, -1 for a pixel left as it was (200).
template <typename Matching>
std::vector<int> SegmentsOfLine(Matching& matching, std::array<int32_t, 5> widths, int pixels, int lineWidth) {
  matching.SetSegmentWidths(widths);
  matching.SetLineWidth(lineWidth);
  std::vector<BYTE> line(3 * static_cast<std::size_t>(pixels), 200);
  // The same line in three planes, into a buffer with a byte to spare that must stay as it is.
  const auto planes = colortest::SplitPlanes(line);
  std::vector<BYTE> fromPlanes(line.size() + 1, 77);
  EXPECT_EQ(matching.ConvertPlanes({planes[0].data(), planes[1].data(), planes[2].data()}, fromPlanes.data(),
                                   static_cast<std::size_t>(pixels)),
            1);
  EXPECT_EQ(matching.ConvertLine(line.data(), line.size()), 1);
  EXPECT_EQ(fromPlanes.back(), 77);
  fromPlanes.pop_back();
  EXPECT_EQ(fromPlanes, line);
  std::vector<int> segments;
  for (int i = 0; i < pixels; ++i) {
    const BYTE v = line[3 * i];
    EXPECT_TRUE(line[3 * i + 1] == v && line[3 * i + 2] == v);
    segments.push_back(v == 200 ? -1 : v - 10);
  }
  return segments;
}

template <typename Matching>
void ExpectSegmentWalk() {
  Counting<Matching> matching(true);
  MarkSegments(matching);
  {
    // 0-100 segment 0, 101-200 segment 1, 201-300 segment 2, 301 segment 3, 302 segment 4, the rest stays.
    const std::vector<int> s = SegmentsOfLine(matching, {100, 100, 100, 0, 0}, 400, 400);
    for (int i = 0; i < 400; ++i) {
      const int expected = i <= 100 ? 0 : i <= 200 ? 1 : i <= 300 ? 2 : i == 301 ? 3 : i == 302 ? 4 : -1;
      ASSERT_EQ(s[i], expected) << "pixel " << i;
    }
  }
  {
    const std::vector<int> s = SegmentsOfLine(matching, {0, 50, 60, 0, 0}, 120, 120);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[50], 1);
    EXPECT_EQ(s[51], 2);
    EXPECT_EQ(s[110], 2);
    EXPECT_EQ(s[111], 3);
    EXPECT_EQ(s[112], 4);
    EXPECT_EQ(s[113], -1);
  }
  {
    const std::vector<int> s = SegmentsOfLine(matching, {0, 0, 0, 0, 0}, 20, 20);
    EXPECT_EQ(std::count(s.begin(), s.end(), -1), 20);
  }
  {
    // A line width beyond the buffer converts what the buffer holds; a smaller one stops there.
    const std::vector<int> s = SegmentsOfLine(matching, {1000, 1000, 1000, 1000, 1000}, 30, 10);
    EXPECT_EQ(std::count(s.begin(), s.end(), 0), 10);
    EXPECT_EQ(s[10], -1);
    const std::vector<int> t = SegmentsOfLine(matching, {1000, 0, 0, 0, 0}, 30, 5000);
    EXPECT_EQ(std::count(t.begin(), t.end(), 0), 30);
  }
}

TEST(ConvertLine, SegmentWalkBothGenerations) {
  ExpectSegmentWalk<nk::CColorMatching>();
  ExpectSegmentWalk<nk::CColorMatching2>();
}

TEST(ConvertLine, WithoutTablesTheLineStays) {
  for (int generation = 1; generation <= 3; ++generation) {
    std::unique_ptr<nk::CColorMatching> matching;
    if (generation == 1) matching = std::make_unique<nk::CColorMatching>();
    if (generation == 2) matching = std::make_unique<nk::CColorMatching2>();
    if (generation == 3) matching = std::make_unique<nk::CColorMatching3>();
    matching->SetLineWidth(4);
    matching->SetSegmentWidths({10, 0, 0, 0, 0});
    std::vector<BYTE> line = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<BYTE> before = line;
    EXPECT_EQ(matching->ConvertLine(line.data(), line.size()), 1);
    EXPECT_EQ(line, before) << generation;
  }
}

// The planar conversion against the packed one on lines of random colours: widths of a pixel or a
// few, odd ones, planes that start anywhere, line widths shorter and longer than the line, segments
// of no width between others, tables that take the plain interpolation, and no tables. Nothing
// past the line's last pixel is written.
template <typename Matching>
void ExpectPlanesLikeTheLine(Matching& matching, const char* what) {
  uint32_t seed = 99;
  auto random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const std::array<int32_t, 5> layouts[] = {{700, 700, 700, 700, 700}, {3, 0, 5, 0, 2000}, {0, 0, 1, 1, 1}};
  for (std::size_t pixels : {0, 1, 2, 3, 4, 7, 31, 1001, 3600}) {
    for (std::size_t offset : {0, 1, 3}) {
      for (const auto& widths : layouts) {
        for (int64_t lineWidth : {int64_t(pixels), int64_t(pixels) - 1, int64_t(pixels) + 5}) {
          SCOPED_TRACE(testing::Message() << what << ": " << pixels << " pixels, planes at +" << offset
                                          << ", line width " << lineWidth << ", first segment " << widths[0]);
          matching.SetSegmentWidths(widths);
          matching.SetLineWidth(static_cast<int32_t>(lineWidth));
          std::vector<BYTE> line(3 * pixels);
          for (BYTE& b : line) b = static_cast<BYTE>(random());
          std::array<std::vector<BYTE>, 3> planes = colortest::SplitPlanes(line);
          for (auto& plane : planes) plane.insert(plane.begin(), offset, BYTE{0});
          std::vector<BYTE> out(3 * pixels + 4, 0xA5);
          EXPECT_EQ(matching.ConvertPlanes({planes[0].data() + offset, planes[1].data() + offset,
                                            planes[2].data() + offset},
                                           out.data(), pixels),
                    1);
          matching.ConvertLine(line.data(), line.size());
          EXPECT_TRUE(std::equal(line.begin(), line.end(), out.begin()));
          EXPECT_EQ(std::count(out.begin() + static_cast<std::ptrdiff_t>(line.size()), out.end(), 0xA5), 4);
        }
      }
    }
  }
}

TEST(ConvertPlanes, LikeTheLineForEveryGeneration) {
  {
    Counting<nk::CColorMatching> matching;
    ExpectPlanesLikeTheLine(matching, "first generation without tables");
    uint32_t seed = 5;
    for (int s = 0; s < nk::kSegmentCount; ++s) {
      int32_t* node = matching.EditNode(s, 0, 0, 0);
      for (std::size_t i = 0; i < nk::kNodesPerTable * 3; ++i) node[i] = static_cast<int32_t>((seed = seed * 69069u + 1) >> 17);
      for (int o = 0; o < 256; ++o)
        for (int k = 0; k < 3; ++k) matching.EditCurve(s, o)[k] = 16 * o + ((o + k + s) & 15);
    }
    matching.SetReady();
    ExpectPlanesLikeTheLine(matching, "first generation");
    Counting<nk::CColorMatching>::AllowWideVectors(false);
    ExpectPlanesLikeTheLine(matching, "first generation, 128-bit vectors");
    Counting<nk::CColorMatching>::AllowWideVectors(true);
    matching.EditNode(2, 1, 2, 3)[0] = 40000;
    ExpectPlanesLikeTheLine(matching, "first generation, plain interpolation");
  }
  {
    Counting<nk::CColorMatching2> matching;
    ExpectPlanesLikeTheLine(matching, "second generation without tables");
    uint32_t seed = 6;
    for (int s = 0; s < nk::kSegmentCount; ++s) {
      int32_t* node = matching.EditNode(s, 0, 0, 0);
      for (std::size_t i = 0; i < nk::kNodesPerTable * 3; ++i)
        node[i] = static_cast<int32_t>((seed = seed * 69069u + 1) >> 16) - 32768;
    }
    matching.SetReady();
    ExpectPlanesLikeTheLine(matching, "second generation");
    matching.EditNode(2, 1, 2, 3)[0] = 40000;
    ExpectPlanesLikeTheLine(matching, "second generation, plain interpolation");
  }
  {
    nk::CColorMatching3 matching;
    ExpectPlanesLikeTheLine(matching, "third generation without a table");
    ASSERT_EQ(matching.Prepare(62, 0x0001, 0, 0), 1);
    ExpectPlanesLikeTheLine(matching, "third generation");
  }
}

// Node component 0 = 1000·i0·i1·i2 with each index at most 2, components 1 and 2 = 64 times the
// node's index on their axis.
template <typename Matching>
void FillProductTable(Matching& matching) {
  for (int i0 = 0; i0 < nk::kTableNodes; ++i0)
    for (int i1 = 0; i1 < nk::kTableNodes; ++i1)
      for (int i2 = 0; i2 < nk::kTableNodes; ++i2) {
        int32_t* n = matching.EditNode(0, i0, i1, i2);
        n[0] = 1000 * std::min(i0, 2) * std::min(i1, 2) * std::min(i2, 2);
        n[1] = 64 * i1;
        n[2] = 64 * i2;
      }
  for (int o = 0; o < 256; ++o)
    for (int k = 0; k < 3; ++k) matching.EditCurve(0, o)[k] = 16 * o;
  matching.SetReady();
  matching.SetSegmentWidths({10, 0, 0, 0, 0});
  matching.SetLineWidth(1);
}

// Converts one pixel given as (b0, b1, b2) and answers it in the same order.
template <typename Matching>
std::array<int, 3> ConvertPixel(Matching& matching, BYTE b0, BYTE b1, BYTE b2) {
  BYTE pixel[3] = {b0, b1, b2};
  matching.ConvertLine(pixel, 3);
  return {pixel[0], pixel[1], pixel[2]};
}

using Bytes = std::array<int, 3>;

TEST(ConvertLine, FirstGenerationTrilinear) {
  Counting<nk::CColorMatching> matching(true);
  FillProductTable(matching);
  // b2 = 5, b1 = 6, b0 = 7: coordinates 80, 96, 112; nodes 1, 1, 1; fractions 16, 32, 48.
  // Axis 0: 1250, 2500, 2500, 5000; axis 2: 2187, 4375; axis 1: 3281; (3281 + 8) >> 4 = 205.
  // Components 1 and 2 have straight tables: the input comes back.
  EXPECT_EQ(ConvertPixel(matching, 7, 6, 5), (Bytes{7, 6, 205}));
  // The curves give the coordinates: component 0 through a curve that maps every byte to 4088
  // (node 63, fraction 56), b1 = b0 = 2 to 32 (node 0, fraction 32). Of the eight nodes only
  // (63 or 64, 1, 1) hold 2000: axis 0 keeps 0, 0, 0, 2000; axis 2 gives 0, 1000; axis 1 500;
  // (500 + 8) >> 4 = 31.
  for (int o = 0; o < 256; ++o) matching.EditCurve(0, o)[0] = 4088;
  EXPECT_EQ(ConvertPixel(matching, 2, 2, 17), (Bytes{2, 2, 31}));
}

TEST(ConvertLine, SecondGenerationTetrahedral) {
  Counting<nk::CColorMatching2> matching(true);
  FillProductTable(matching);
  // Fractions 1, 2, 3 on axes 0, 1, 2: path along axis 2, then 1, then 0:
  // 1000 + ((3·1000 + 2·2000 + 1·4000) >> 2) = 3750; (3750 + 8) >> 4 = 234.
  EXPECT_EQ(ConvertPixel(matching, 7, 6, 5), (Bytes{7, 6, 234}));
  // Every order of the fractions, on a table linear in each component: the input comes back.
  for (int i = 0; i < nk::kTableNodes; ++i)
    for (int j = 0; j < nk::kTableNodes; ++j)
      for (int k = 0; k < nk::kTableNodes; ++k) matching.EditNode(0, i, j, k)[0] = 64 * i;
  for (int v : {0, 1, 2, 3, 4, 125, 126, 127, 254, 255}) {
    for (BYTE other : {BYTE{0}, BYTE{9}, BYTE{130}, BYTE{255}}) {
      const BYTE mirrored = static_cast<BYTE>(255 - other);
      EXPECT_EQ(ConvertPixel(matching, other, mirrored, static_cast<BYTE>(v)), (Bytes{other, mirrored, v}));
    }
  }
}

TEST(ConvertLine, ThirdGenerationUsesItsOwnAxes) {
  nk::CColorMatching3 matching;
  matching.SetLineWidth(2);
  ASSERT_EQ(matching.Prepare(61, 0x0001, 0, 0), 1);
  // Node (i0, i1, i2) holds the conversion of b2 = 4·i0, b1 = 4·i1, b0 = 4·i2 as components
  // (b2, b1, b0); the line reads axis 0 from b0 and writes component 0 to b0.
  BYTE converted[3] = {BYTE(4 * 5), BYTE(4 * 30), BYTE(4 * 50)};
  nk::ConvertPixelPolynomial(converted);
  const uint16_t* node = matching.TableNode(50, 30, 5);
  EXPECT_EQ(node[0], converted[2]);
  EXPECT_EQ(node[2], converted[0]);
  BYTE line[6] = {200, 120, 20, 255, 255, 255};
  matching.ConvertLine(line, sizeof line);
  EXPECT_EQ(line[0], node[0]);
  EXPECT_EQ(line[1], node[1]);
  EXPECT_EQ(line[2], node[2]);
  // 255 lies within the cell of nodes 63 and 64; node 64 holds the conversion of 255.
  const uint16_t* n63 = matching.TableNode(63, 63, 63);
  const uint16_t* n64 = matching.TableNode(64, 64, 64);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(line[3 + k], n63[k] + ((3 * (n64[k] - n63[k])) >> 2));
  EXPECT_GE(line[3], 250);
}

// A line of the 65,536 colours whose byte 2 is `b2`: pixel i holds bytes (i & 255, i >> 8, b2).
void FillPlane(std::vector<BYTE>& line, int b2) {
  for (size_t i = 0; i < line.size() / 3; ++i) {
    line[3 * i] = static_cast<BYTE>(i & 255);
    line[3 * i + 1] = static_cast<BYTE>(i >> 8);
    line[3 * i + 2] = static_cast<BYTE>(b2);
  }
}

// The line conversion interpolates all three components in one sum: every colour must come out as
// the tetrahedral interpolation of the table gives it, clamped to a byte.
TEST(ConvertLine, ThirdGenerationMatchesTheTableForEveryColour) {
  for (int colourSpace : {0, 1}) {
    nk::CColorMatching3 matching;
    constexpr int32_t kPixels = 256 * 256;
    matching.SetLineWidth(kPixels);
    ASSERT_EQ(matching.Prepare(63, 0x0001, 0, colourSpace), 1);
    const uint16_t* table = matching.TableNode(0, 0, 0);
    std::vector<BYTE> line(3 * kPixels);
    int64_t mismatches = 0;
    for (int b2 = 0; b2 < 256; ++b2) {
      FillPlane(line, b2);
      const auto planes = colortest::SplitPlanes(line);
      std::vector<BYTE> fromPlanes(line.size());
      matching.ConvertPlanes({planes[0].data(), planes[1].data(), planes[2].data()}, fromPlanes.data(), kPixels);
      matching.ConvertLine(line.data(), line.size());
      if (fromPlanes != line && ++mismatches < 5) ADD_FAILURE() << "the planes of plane " << b2 << " came out otherwise";
      for (int i = 0; i < kPixels; ++i) {
        const int p[3] = {i & 255, i >> 8, b2};
        int32_t expected[3];
        nk::InterpolateTetrahedral(table, p[0] >> 2, p[1] >> 2, p[2] >> 2, p[0] & 3, p[1] & 3, p[2] & 3, expected);
        for (int k = 0; k < 3; ++k)
          if (line[3 * i + k] != std::clamp(expected[k], 0, 255) && ++mismatches < 5)
            ADD_FAILURE() << "colour " << p[0] << "," << p[1] << "," << p[2] << " component " << k;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The second generation's line conversion sums the four corners' 16-bit lanes with their weights:
// every colour, in every segment, must come out as the tetrahedral interpolation of the segment's
// table gives it. Signed 16-bit nodes, the extremes included, take that form; tables with a node
// outside (all of 0-65535, or one node just past either end) take the plain interpolation (the
// planes of colours of that node only are checked).
TEST(ConvertLine, SecondGenerationMatchesTheTablesForEveryColour) {
  struct Case {
    bool signedNodes;
    int32_t outOfRange;
  };
  for (const Case& c : {Case{true, 0}, Case{true, -32769}, Case{true, 32768}, Case{false, 0}, Case{false, -40},
                        Case{false, 524288}}) {
    SCOPED_TRACE(testing::Message() << (c.signedNodes ? "signed" : "unsigned") << " nodes, a node of " << c.outOfRange);
    Counting<nk::CColorMatching2> matching;
    ASSERT_EQ(matching.Prepare(60, 0x0001, 0, 1), 1);
    // Segments that differ, with values over the whole 16 bits.
    uint32_t seed = 12345;
    for (int s = 0; s < nk::kSegmentCount; ++s) {
      int32_t* node = matching.EditNode(s, 0, 0, 0);
      for (std::size_t i = 0; i < nk::kNodesPerTable * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int32_t random = static_cast<int32_t>(seed >> 16) - (c.signedNodes ? 32768 : 0);
        node[i] = (i % 7 == 0) ? random : node[i] + s * 97;
        if (c.signedNodes && i % 1001 == 0) node[i] = (i / 1001) % 2 ? INT16_MAX : INT16_MIN;
      }
    }
    if (c.outOfRange) matching.EditNode(0, 10, 20, 30)[1] = c.outOfRange;
    // Node (10, 20, 30) serves planes 40-43; plane 40 goes through segment 0.
    EXPECT_EQ(colortest::ColoursUnlikeTheTables(matching, false, c.outOfRange ? 40 : 0, c.outOfRange ? 44 : 256), 0);
  }
}

// The first generation's line conversion does its three steps on the three components at once,
// in 128-bit vectors or, where the processor has them, 256-bit ones. Nodes from 0 to 32767 and
// curves over the whole table take that form, with the largest steps between neighbours; a node
// outside takes the plain interpolation. Every colour in every segment must come out as the plain
// interpolation gives it.
TEST(ConvertLine, FirstGenerationMatchesTheTablesForEveryColour) {
  struct Case {
    int32_t outOfRange;
    bool wide;
  };
  for (const Case c : {Case{0, true}, Case{0, false}, Case{-1, true}, Case{32768, true}, Case{65535, true}}) {
    const int32_t outOfRange = c.outOfRange;
    SCOPED_TRACE(testing::Message() << "a node of " << outOfRange << (c.wide ? "" : ", 128-bit vectors"));
    Counting<nk::CColorMatching>::AllowWideVectors(c.wide);
    Counting<nk::CColorMatching> matching;
    uint32_t seed = 777;
    for (int s = 0; s < nk::kSegmentCount; ++s) {
      int32_t* node = matching.EditNode(s, 0, 0, 0);
      for (std::size_t i = 0; i < nk::kNodesPerTable * 3; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t kind = (i / 3 + s) % 4;
        node[i] = kind == 0 ? 0 : kind == 1 ? 32767 : static_cast<int32_t>(seed >> 17);
      }
      // Every fraction, and coordinates up to the last one the table can take (4095).
      for (int o = 0; o < 256; ++o)
        for (int k = 0; k < 3; ++k) matching.EditCurve(s, o)[k] = 16 * o + ((o * 7 + 3 * k + s) & 15);
    }
    matching.SetReady();
    if (outOfRange) matching.EditNode(0, 10, 20, 30)[1] = outOfRange;
    // Bytes 36-47 reach node index 10 on axis 0; plane 40 goes through segment 0.
    EXPECT_EQ(colortest::ColoursUnlikeTheTables(matching, true, outOfRange ? 36 : 0, outOfRange ? 48 : 256), 0);
    Counting<nk::CColorMatching>::AllowWideVectors(true);
  }
}

TEST(Prepare, ThirdGenerationNearIdentity) {
  for (int colourSpace : {0, 1}) {
    nk::CColorMatching3 matching;
    matching.SetLineWidth(3);
    ASSERT_EQ(matching.Prepare(62, 0x0001, 0, colourSpace), 1);
    BYTE line[9] = {30, 128, 220, 128, 128, 128, 250, 250, 250};
    matching.ConvertLine(line, sizeof line);
    if (colourSpace == 0) {
      EXPECT_NEAR(line[0], 30, 12);
      EXPECT_NEAR(line[1], 128, 6);
      EXPECT_NEAR(line[2], 220, 6);
    }
    EXPECT_NEAR(line[3], colourSpace ? 127 : 128, 7);  // sRGB 128 is 127 in Adobe RGB
    EXPECT_NEAR(line[6], 250, 3);
    EXPECT_EQ(line[3], line[4]);
  }
}

TEST(Prepare, SecondGenerationByModel) {
  Counting<nk::CColorMatching2> matching(true);
  // Unknown models: nothing changes.
  for (int model : {0, 13, 15, 32, 33, 34, 36, 39, 41, 43, 51, 53, 66}) {
    EXPECT_EQ(matching.Prepare(model, 0x0001, 0, 0), 0) << model;
  }
  EXPECT_EQ(matching.Node(0, 0, 0, 0)[0], 0);
  // Without calibration data the nodes are converted from their positions: b0 = 4·i0, b1 = 4·i1,
  // b2 = 4·i2 through the model's device matrix (mode 1), stored times 16; all segments alike.
  ASSERT_EQ(matching.Prepare(60, 0x0001, 0, 1), 1);
  BYTE expected[3] = {BYTE(4 * 10), BYTE(4 * 20), BYTE(4 * 30)};
  nk::SetConversionModel(60, 1);
  nk::ConvertPixelByModel(expected, 1);
  for (int s = 0; s < nk::kSegmentCount; ++s)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(matching.Node(s, 10, 20, 30)[k], expected[k] * 16);
  EXPECT_EQ(matching.Node(4, 64, 64, 64)[0], 255 * 16);

  // With calibration data the node's own values are converted: b_k = component k >> 4.
  for (int s = 0; s < nk::kSegmentCount; ++s) {
    int32_t* n = matching.EditNode(s, 1, 2, 3);
    n[0] = 16 * 100;
    n[1] = 16 * 50 + 15;
    n[2] = 16 * 200;
  }
  ASSERT_EQ(matching.Prepare(18, 0x0001, 1, 1), 1);
  EXPECT_EQ(nk::ConversionState().labVariant, 1);
  BYTE viaMatrix[3] = {100, 50, 200};
  nk::ConvertPixelByModel(viaMatrix, 1);
  EXPECT_EQ(matching.Node(2, 1, 2, 3)[0], viaMatrix[0] * 16);
  EXPECT_EQ(matching.Node(2, 1, 2, 3)[2], viaMatrix[2] * 16);

  // Models 16 and 17 go through the Lab table.
  for (int s = 0; s < nk::kSegmentCount; ++s) std::fill_n(matching.EditNode(s, 0, 0, 0), nk::kNodesPerTable * 3, 16 * 77);
  ASSERT_EQ(matching.Prepare(16, 0x0002, 0, 0), 1);
  BYTE viaLab[3] = {77, 77, 77};
  nk::ConvertPixelByLabTable(viaLab);
  EXPECT_EQ(matching.Node(3, 40, 40, 40)[1], viaLab[1] * 16);
}

TEST(Prepare, FirstGenerationDoesNot) {
  nk::CColorMatching matching;
  EXPECT_EQ(matching.Prepare(18, 0x0001, 0, 0), 0);
}

}  // namespace

// The sheet measurement without a scanner: paper sets and codes, and the width and skew from the
// edge reading and the sensor geometry.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/core/ByteOrder.h"
#include "scan/PaperDetect.h"
#include "scan/ScanSettings.h"

namespace {

using scan::CScanSettings;

// Sensor geometry: s2 10, s6 20, s8 30, s12 40, s14 1000 (centre 500), s18 50, s20 60, s24 70.
std::array<BYTE, scan::kSensorControlBytes> Sensors() {
  std::array<BYTE, scan::kSensorControlBytes> b{};
  for (auto [at, v] : {std::pair{2, 10}, {6, 20}, {8, 30}, {12, 40}, {14, 1000}, {18, 50}, {20, 60}, {24, 70}})
    plat::WriteBE(b.data() + at, 2, static_cast<uint32_t>(v));
  return b;
}

struct Line {
  int leftSensor, left, rightSensor, right;
};
std::array<BYTE, scan::kEdgeInfoBytes> Edges(Line first, Line second, uint32_t distance) {
  std::array<BYTE, scan::kEdgeInfoBytes> b{};
  int at = 0;
  for (const Line& l : {first, second}) {
    b[at] = static_cast<BYTE>(l.leftSensor);
    plat::WriteBE(b.data() + at + 1, 3, static_cast<uint32_t>(l.left));
    b[at + 4] = static_cast<BYTE>(l.rightSensor);
    plat::WriteBE(b.data() + at + 5, 3, static_cast<uint32_t>(l.right));
    at += 8;
  }
  plat::WriteBE(b.data() + 16, 4, distance);
  return b;
}

double Degrees(double dy, double d) { return std::atan2(dy, d) * 180 / 3.141592653589793; }

TEST(PaperDetectTest, PaperSetsAndCodes) {
  const std::pair<int, int> sets[] = {{3, 0x300}, {4, 0x400}, {5, 0x500}, {6, 0x100}, {7, 0x200}, {0, 0xFFFF}, {2, 0xFFFF}};
  for (auto [series, set] : sets) EXPECT_EQ(scan::PaperSetOfSeries(series), set) << series;

  CScanSettings s;
  s.SetModel(62, TRUE);
  int count = 0;
  ASSERT_NE(s.GetPaperSizeList(62, &count), nullptr);
  struct Row {
    int code;
    bool found;
    int width, length;
  } rows[] = {
      {0x106, true, 4960, 7015},  // below A4: reported as JIS A4 (210 x 297 mm)
      {0x105, true, 4960, 7015},
      {0x104, true, 7015, 9921},  // JIS A3
      {0x206, true, 6070, 8598},  // below B4: JIS B4 (257 x 364 mm)
      {0x107, false, 0, 0},       // no such code
      {0x000, false, 0, 0},
  };
  for (const Row& r : rows) {
    int w = 0, l = 0;
    EXPECT_EQ(scan::PaperCodeToSize(s, r.code, &w, &l), r.found ? TRUE : FALSE) << std::hex << r.code;
    if (!r.found) continue;
    EXPECT_EQ(w, r.width) << std::hex << r.code;
    EXPECT_EQ(l, r.length) << std::hex << r.code;
  }
  // A known code whose paper the list does not hold.
  s.m_nPaperSizeCount = 0;
  int w = 0, l = 0;
  EXPECT_FALSE(scan::PaperCodeToSize(s, 0x106, &w, &l));
}

TEST(PaperDetectTest, WidthAndSkewFromTheEdges) {
  const auto sensors = Sensors();
  struct Row {
    const char* what;
    Line first, second;
    int width, width2;
    double skew;
  } rows[] = {
      // Left in sensor 1: 500 - 100 - 40 + 30 = 390; right in sensor 3: 500 - 50 + 200 = 650.
      {"straight, inner sensors", {1, 100, 3, 200}, {1, 100, 3, 200}, 1300, 1300, 0},
      // Sensor 0: 500 - 100 - 40 - 20 + 30 + 10 = 380; sensor 4: 500 - 70 - 50 + 200 + 60 = 640.
      {"outer sensors", {0, 100, 4, 200}, {0, 100, 4, 200}, 1280, 1280, 0},
      // Sensor 2 both sides: 500 - 300 = 200 and 900 - 500 = 400.
      {"middle sensor", {2, 300, 2, 900}, {2, 300, 2, 900}, 800, 800, 0},
      // Only the left edge moved: the right side's 0 is the smaller angle.
      {"one side moved", {1, 100, 3, 200}, {1, 90, 3, 200}, 1300, 1300, 0},
      // Left 390 -> 400 (5.7 degrees), right 650 -> 630 (11.3): the left is the smaller.
      {"both sides moved", {1, 100, 3, 200}, {1, 90, 3, 180}, 1300, 1260, Degrees(10, 100)},
      // Left 390 -> 410, right 650 -> 640: the right is the smaller.
      {"right smaller", {1, 100, 3, 200}, {1, 80, 3, 190}, 1300, 1280, Degrees(10, 100)},
      // Equal magnitudes take the left: left 390 -> 380 (-5.7), right 650 -> 660 (-5.7).
      {"equal magnitudes", {1, 100, 3, 200}, {1, 110, 3, 210}, 1300, 1320, Degrees(-10, 100)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CScanSettings s;
    const auto edges = Edges(r.first, r.second, 100);
    ASSERT_EQ(scan::MeasurePaperEdges(s, 61, edges.data(), sensors.data(), false, 0), 0);
    EXPECT_EQ(s.m_nDetectDistance, 100);
    EXPECT_EQ(s.m_nDetectedWidth, r.width);
    EXPECT_EQ(s.m_nDetectedWidth2, r.width2);
    EXPECT_DOUBLE_EQ(s.m_dSkewAngle, r.skew);
  }
  // With the size sensors the widths are theirs, the skew still the edges'.
  CScanSettings s;
  const auto edges = Edges({1, 100, 3, 200}, {1, 90, 3, 180}, 100);
  ASSERT_EQ(scan::MeasurePaperEdges(s, 62, edges.data(), sensors.data(), true, 4960), 0);
  EXPECT_EQ(s.m_nDetectedWidth, 4960);
  EXPECT_EQ(s.m_nDetectedWidth2, 4960);
  EXPECT_DOUBLE_EQ(s.m_dSkewAngle, Degrees(10, 100));
}

TEST(PaperDetectTest, ReadingsThatGiveNoSheet) {
  const auto sensors = Sensors();
  const Line good{1, 100, 3, 200};
  struct Row {
    const char* what;
    int model;
    Line first, second;
    bool distanceKept;  // the distance was stored before the failing check
    bool widthKept;     // the first line's width was stored before the failing check
  } rows[] = {
      {"first line's sensors crossed", 61, {3, 100, 1, 200}, good, false, false},
      {"second line's sensors crossed", 61, good, {3, 100, 2, 200}, false, false},
      {"left edge right of the middle", 61, {3, 100, 3, 200}, good, true, false},
      {"right edge left of the middle", 61, {1, 100, 1, 200}, good, true, false},
      {"outer sensor on a narrow model", 18, {0, 100, 3, 200}, good, true, false},
      {"fifth sensor on a narrow model", 37, {1, 100, 4, 200}, good, true, false},
      {"right edge beyond the fifth sensor", 61, {1, 100, 5, 200}, good, true, false},
      {"left edge beyond the centre", 61, {2, 600, 3, 200}, good, true, false},
      {"no width at all", 61, {2, 500, 2, 500}, good, true, false},
      {"second line unusable", 61, good, {2, 600, 3, 200}, true, true},
      {"second line on the outer sensor of a narrow model", 19, {1, 100, 3, 200}, {0, 100, 3, 200}, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CScanSettings s;
    s.m_dSkewAngle = 1.5;
    const auto edges = Edges(r.first, r.second, 100);
    EXPECT_EQ(scan::MeasurePaperEdges(s, r.model, edges.data(), sensors.data(), false, 0), scan::kDetectFailed);
    EXPECT_EQ(s.m_nDetectDistance, r.distanceKept ? 100 : 0);
    EXPECT_EQ(s.m_nDetectedWidth, r.widthKept ? 1300 : 0);
    EXPECT_EQ(s.m_nDetectedWidth2, 0);
    EXPECT_EQ(s.m_dSkewAngle, 1.5);
  }
  // The same outer sensor passes on a wide model.
  CScanSettings s;
  const auto edges = Edges({0, 100, 4, 200}, {0, 100, 4, 200}, 100);
  EXPECT_EQ(scan::MeasurePaperEdges(s, 61, edges.data(), sensors.data(), false, 0), 0);
}

}  // namespace

// Building the tables from calibration blocks, one real build per generation: segment s measured
// (1 - s/20) of the nominal values, so segment 0 is the identity and the others must be undone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "scanner/color/CalibrationCacheFile.h"
#include "scanner/color/ColorMatching.h"
#include "scanner/color/ColorMatching2.h"
#include "tests/platform/TestFolder.h"
#include "tests/scanner/color/ColorTestSupport.h"

namespace {

using colortest::Counting;
using colortest::MakePage;

double Scale(int segment) { return 1.0 - segment / 20.0; }

std::vector<BYTE> ScaledPage() {
  return MakePage([](int s, int, int level) { return static_cast<int>(std::lround(nk::kChartStep * level * Scale(s))); });
}

class TableBuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TestFolder;
    page_ = new std::vector<BYTE>(ScaledPage());
    first_ = new Counting<nk::CColorMatching>;
    second_ = new Counting<nk::CColorMatching2>;
    first_->SetCacheFilePath(folder_->path() / "one" / "COLORCAL.DAT");
    second_->SetCacheFilePath(folder_->path() / "two" / "COLORCAL.DAT");
    ASSERT_EQ(first_->LoadCalibration(*page_), 1);
    ASSERT_EQ(second_->LoadCalibration(*page_), 1);
  }
  static void TearDownTestSuite() {
    delete first_;
    delete second_;
    delete page_;
    delete folder_;
  }

  static nk::CColorMatching& Generation(int g) {
    return g == 1 ? static_cast<nk::CColorMatching&>(*first_) : static_cast<nk::CColorMatching&>(*second_);
  }

  // The largest difference of a node from its own position (64 per node, up to the top value).
  static int WorstNodeDeviation(const nk::CColorMatching& m, int segment, int top) {
    int worst = 0;
    for (int i0 = 0; i0 < nk::kTableNodes; ++i0)
      for (int i1 = 0; i1 < nk::kTableNodes; ++i1)
        for (int i2 = 0; i2 < nk::kTableNodes; ++i2) {
          const int i[3] = {i0, i1, i2};
          const int32_t* n = m.Node(segment, i0, i1, i2);
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(n[k] - std::min(64 * i[k], top)));
        }
    return worst;
  }

  // Converts, on segment s, a pixel that the segment measured for the colour (r, g, b).
  static std::array<int, 3> Convert(nk::CColorMatching& m, int segment, int r, int g, int b) {
    std::array<int32_t, 5> widths{};
    widths[segment] = 10;
    m.SetSegmentWidths(widths);
    m.SetLineWidth(1);
    auto measured = [&](int v) { return static_cast<BYTE>(std::lround(v * Scale(segment))); };
    BYTE p[3] = {measured(b), measured(g), measured(r)};
    m.ConvertLine(p, 3);
    return {p[2], p[1], p[0]};
  }

  static int WorstRoundTrip(nk::CColorMatching& m, int segment) {
    int worst = 0;
    for (int r = 0; r < 256; r += 15)
      for (int g = 0; g < 256; g += 15)
        for (int b = 0; b < 256; b += 15) {
          const std::array<int, 3> out = Convert(m, segment, r, g, b);
          worst = std::max({worst, std::abs(out[0] - r), std::abs(out[1] - g), std::abs(out[2] - b)});
        }
    return worst;
  }

  static TestFolder* folder_;
  static std::vector<BYTE>* page_;
  static Counting<nk::CColorMatching>* first_;
  static Counting<nk::CColorMatching2>* second_;
};

TestFolder* TableBuild::folder_ = nullptr;
std::vector<BYTE>* TableBuild::page_ = nullptr;
Counting<nk::CColorMatching>* TableBuild::first_ = nullptr;
Counting<nk::CColorMatching2>* TableBuild::second_ = nullptr;

TEST_F(TableBuild, IdentityBlockGivesNearIdentityTables) {
  // Exponent 1: 324 of the 648 values lie below 2048, fewer than 337.
  EXPECT_EQ(first_->ExponentDivisor(0), 20);
  // A node takes the nominal colour of its nearest sample; samples lie 816/32 apart in the first
  // generation and closer in the second.
  EXPECT_LE(WorstNodeDeviation(*first_, 0, 4080), 26);
  EXPECT_LE(WorstNodeDeviation(*second_, 0, 4096), 26);
  EXPECT_EQ(first_->Node(0, 0, 0, 0)[0], 0);
  EXPECT_EQ(first_->Node(0, 64, 64, 64)[2], 4080);
  for (int o : {0, 1, 100, 254}) EXPECT_EQ(first_->CurveEntry(0, o)[1], 16 * o);
  EXPECT_LE(WorstRoundTrip(*first_, 0), 1);
  EXPECT_LE(WorstRoundTrip(*second_, 0), 1);
}

TEST_F(TableBuild, EachSegmentUndoesItsOwnMeasurements) {
  for (int s = 1; s < nk::kSegmentCount; ++s) {
    SCOPED_TRACE(s);
    // The first generation stretches the measurements to the full range: the same tables,
    // different curves.
    EXPECT_EQ(first_->ExponentDivisor(s), 20);
    EXPECT_LE(WorstNodeDeviation(*first_, s, 4080), 26);
    EXPECT_LE(WorstRoundTrip(*first_, s), 3);
    EXPECT_LE(WorstRoundTrip(*second_, s), 3);
    // Its largest measured value is below 4080: byte 255 is beyond the chart.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(first_->CurveEntry(s, 255)[k], 4088);
  }
  EXPECT_EQ(first_->CurveEntry(0, 255)[0], 4088);
}

// Built tables through the fast line conversions: every colour as the plain interpolation gives it.
TEST_F(TableBuild, LineConversionMatchesTheBuiltTablesForEveryColour) {
  EXPECT_EQ(colortest::ColoursUnlikeTheTables(*first_, true), 0);
  EXPECT_EQ(colortest::ColoursUnlikeTheTables(*second_, false), 0);
}

TEST_F(TableBuild, CacheHasTheExactSizeAndIsReused) {
  for (int g : {1, 2}) {
    SCOPED_TRACE(g);
    nk::CColorMatching& built = Generation(g);
    EXPECT_EQ(std::filesystem::file_size(built.CacheFilePath()), nk::CacheFileSize(g == 1));
    std::unique_ptr<nk::CColorMatching> next;
    if (g == 1) next = std::make_unique<Counting<nk::CColorMatching>>();
    else next = std::make_unique<Counting<nk::CColorMatching2>>();
    next->SetCacheFilePath(built.CacheFilePath());
    ASSERT_EQ(next->LoadCalibration(*page_), 1);
    for (int s = 0; s < nk::kSegmentCount; ++s) {
      ASSERT_TRUE(std::equal(built.Node(s, 0, 0, 0), built.Node(s, 0, 0, 0) + nk::kNodesPerTable * 3, next->Node(s, 0, 0, 0)));
      if (g == 1) {
        ASSERT_TRUE(std::equal(built.CurveEntry(s, 0), built.CurveEntry(s, 0) + 768, next->CurveEntry(s, 0)));
      }
    }
  }
  // The same page once more in the building object: nothing is read or built.
  const int reads = first_->reads, builds = first_->builds;
  EXPECT_EQ(first_->LoadCalibration(*page_), 1);
  EXPECT_EQ(first_->reads, reads);
  EXPECT_EQ(first_->builds, builds);
  EXPECT_EQ(second_->builds, 1);
}

// Degenerate blocks still give defined tables in a bounded time.
TEST(TableBuildDegenerate, EqualAndOutOfRangeValues) {
  TestFolder folder;
  struct Case {
    const char* name;
    int value;
  } cases[] = {{"all zero", 0}, {"all equal", 2000}, {"beyond 12 bits", 0xFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<BYTE> page = MakePage([&](int, int, int) { return c.value; });
    Counting<nk::CColorMatching> first;
    first.SetCacheFilePath(folder.path() / "one.dat");
    ASSERT_EQ(first.LoadCalibration(page), 1);
    // Every value normalises to 0, so no exponent brings half of them into the upper half.
    EXPECT_EQ(first.ExponentDivisor(2), 256);
    Counting<nk::CColorMatching2> second;
    second.SetCacheFilePath(folder.path() / "two.dat");
    ASSERT_EQ(second.LoadCalibration(page), 1);
    for (nk::CColorMatching* m : {static_cast<nk::CColorMatching*>(&first), static_cast<nk::CColorMatching*>(&second)}) {
      for (int s = 0; s < nk::kSegmentCount; ++s) {
        const int32_t* n = m->Node(s, 0, 0, 0);
        const auto [low, high] = std::minmax_element(n, n + nk::kNodesPerTable * 3);
        EXPECT_GE(*low, 0);
        EXPECT_LE(*high, 4096);
      }
      m->SetLineWidth(2);
      m->SetSegmentWidths({1, 1, 0, 0, 0});
      BYTE line[6] = {0, 128, 255, 255, 255, 255};
      EXPECT_EQ(m->ConvertLine(line, sizeof line), 1);
    }
  }
}

}  // namespace

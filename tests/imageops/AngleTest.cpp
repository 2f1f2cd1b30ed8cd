/*
 * Checks angle arithmetic and page skew measurement against answers that can be worked out by
 * hand. The CAutoDeg tests call Init first, feed packed one-bit rows through AddLines, and then
 * read the hit count, fit a line directly, or run Calculate before GetAngle. Rows hold the
 * leftmost pixel in the high bit and are padded up to the alignment given to Init.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imageops/AutoDeg.h"
#include "imageops/DDegree.h"
#include "tests/imageops/SkewPage.h"

using namespace imgops;
using namespace imgops::test;

// The last two cases differ by 0.000037 because pi is the literal 3.141592: the leftward line
// measures about 174.289443 degrees, and taking off 180 leaves -5.710557. The tolerance of 5e-7 is
// tight enough to notice a more exact pi.
TEST(DDegree, LineSkewAngleFoldsIntoPlusMinus45) {
  const CDDegree deg;
  struct Case {
    int dx, dy;
    double expected;
  } cases[] = {
      {10000, 0, 0},          {0, 10000, 0},         {0, 0, 0},
      {10000, 1000, 5.710594}, {10000, -1000, -5.710594}, {-10000, 1000, -5.710557},
  };
  for (const Case& c : cases) EXPECT_NEAR(deg.LineSkewAngle(c.dx, c.dy), c.expected, 5e-7) << c.dx << "," << c.dy;
}

TEST(DDegree, ShiftForAngleTruncatesAfterAddingAHalf) {
  const CDDegree deg;
  // 1000 * tan(7.2 degrees) is about 126.33, so adding a half and truncating gives 126. The
  // negative angle gives -125.83, which truncates to -125, so the two signs are not mirror images.
  EXPECT_EQ(deg.ShiftForAngle(7.2, 1000), 126);
  EXPECT_EQ(deg.ShiftForAngle(-7.2, 1000), -125);
  EXPECT_EQ(deg.ShiftForAngle(7.1, 1000), 125);
  EXPECT_EQ(deg.ShiftForAngle(0, 1000), 0);
}

TEST(DDegree, ConversionsUseTheLiteralPi) {
  const CDDegree deg;
  EXPECT_DOUBLE_EQ(deg.RadToDeg(3.141592), 180.0);
  EXPECT_DOUBLE_EQ(deg.DegToRad(90), 3.141592 / 2);
  EXPECT_DOUBLE_EQ(deg.AngleBetween(1, 0, 0, 1), std::atan2(1.0, 0.0));
  int x = 1, y = 5;
  // A steep vector gets a quarter turn, (x, y) to (y, -x); one already closer to horizontal stays
  // as it is.
  deg.TurnIfSteep(x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, -1);
  x = 5, y = 1;
  deg.TurnIfSteep(x, y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 1);
}

TEST(DDegree, RotatePoint) {
  const CDDegree deg;
  POINT p{};
  EXPECT_EQ(deg.RotatePoint(p, 10, 20, 37, -4, 0).x, 37);
  EXPECT_EQ(p.y, -4);
  deg.RotatePoint(p, 10, 20, 10, 20, 1.3);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  // A quarter turn of (10, 0) about the origin lands on (0, 10); negative values round away.
  deg.RotatePoint(p, 0, 0, 10, 0, M_PI / 2);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 10);
  deg.RotatePoint(p, 0, 0, 10, 0, M_PI);
  EXPECT_EQ(p.x, -10);
  EXPECT_EQ(p.y, 0);
}

TEST(AutoDeg, InitRefusesAlignmentZero) {
  CAutoDeg a;
  EXPECT_EQ(a.Init(100, 0, false, 0), 0);
  EXPECT_EQ(a.Init(100, 4, false, 0), 1);
}

TEST(AutoDeg, EmptyPageAndFlatEdgeGiveZero) {
  Plane empty = MakePlane(400, 50, 50);
  EXPECT_EQ(MeasureSkew(empty), 0.0);
  Plane flat = MakePlane(400, 50, 50);
  for (int x = 0; x < 400; ++x) flat.Row(20)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  EXPECT_EQ(MeasureSkew(flat), 0.0);
}

TEST(AutoDeg, BitsPastTheWidthAreNeverRecorded) {
  // Width 10: bits 10..15 of each row's second byte are padding.
  CAutoDeg a;
  ASSERT_EQ(a.Init(10, 4, false, 1), 1);
  uint8_t rows[8] = {0x00, 0x3F, 0, 0, 0x00, 0x3F, 0, 0};
  a.AddLines(rows, 2);
  EXPECT_EQ(a.GetHitCount(), 0);
  // With foreground 0 the padding bits that are 1 read as background, 0 as foreground.
  CAutoDeg z;
  ASSERT_EQ(z.Init(10, 4, true, 1), 1);
  // Pixels 0 to 9 are all 1, which is background here, so a hit could come only from the zero
  // padding.
  uint8_t ones[4] = {0xFF, 0xC0, 0, 0};
  z.AddLines(ones, 1);
  EXPECT_EQ(z.GetHitCount(), 0);
  EXPECT_EQ(z.AddLines(ones, 1), 0);
  EXPECT_EQ(z.GetLinesFed(), 2);
}

// One bottom-up block: visited from its last buffer row the page reads top-down; visited from
// its first row it reads bottom-up and the skew turns round.
TEST(AutoDeg, RowOrderSelectsTheVisitingDirection) {
  const Plane page = MakeTiltedPage(800, 400, 3);
  Bytes block(page.bytes.size());
  for (int y = 0; y < page.height; ++y)
    std::copy(page.Row(y), page.Row(y) + page.stride, block.begin() + static_cast<int64_t>(page.height - 1 - y) * page.stride);
  for (int order : {0, 1}) {
    CAutoDeg a;
    ASSERT_EQ(a.Init(page.width, 4, false, order), 1);
    a.AddLines(block.data(), page.height);
    a.Calculate();
    EXPECT_NEAR(a.GetAngle(), order == 0 ? 3 : -3, 0.05) << order;
  }
}

TEST(AutoDeg, TenInliersFailTheFitElevenPass) {
  for (int hits : {10, 11}) {
    const int width = 64;
    Plane p = MakePlane(width, 40, 8);
    for (int x = 0; x < hits; ++x) p.Row(5 + x)[(3 * x) >> 3] |= static_cast<uint8_t>(0x80 >> ((3 * x) & 7));
    CAutoDeg a;
    ASSERT_EQ(a.Init(width, 4, false, 1), 1);
    a.AddLines(p.bytes.data(), 40);
    LineFitRecord fit;
    // The band is an input and must be set before the call; 1000 dwarfs the 40 rows, and all
    // eleven hits count.
    fit.band = 1000;
    EXPECT_EQ(a.FitLine(0, width, fit), hits == 10 ? 0 : 11);
    if (hits == 11) {
      EXPECT_NEAR(fit.slope, 1.0 / 3, 1e-9);
    }
  }
}

// Synthetic 400 dpi pages tilted by -7 to +7 degrees measure within 0.05 degrees.
TEST(AutoDeg, MeasuresTiltedPages) {
  for (double tilt = -7; tilt <= 7; tilt += 1.75) {
    // Adding 100 keeps the last argument positive (30 to 170), since converting a negative double
    // to an unsigned type is undefined.
    const Plane page = MakeTiltedPage(1600, 1000, tilt, static_cast<uint32_t>(tilt * 10 + 100));
    const double measured = MeasureSkew(page);
    EXPECT_NEAR(measured, tilt, 0.05) << tilt;
  }
}

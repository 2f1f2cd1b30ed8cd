// The adjustment dialogs' windowless arithmetic: the integer field reader, the density values'
// wire layout, the position lookup, the area means and the feed correction formula.

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <limits>
#include <cstdint>
#include <vector>

#include "maintenance/AdjustValues.h"
#include "maintenance/SensorPosition.h"

namespace {

using maint::IntegerTextState;

TEST(AdjustValuesTest, IntegerTextStates) {
  struct Case {
    const char* text;
    IntegerTextState state;
    // With trailing text this is the number read before it, so "1x" gives 1; digits beyond the int
    // range clamp to INT_MAX or INT_MIN and still count as a number.
    int value;
  } cases[] = {
      {"", IntegerTextState::kEmpty, 0},
      {" \t", IntegerTextState::kEmpty, 0},
      {"-12", IntegerTextState::kNumber, -12},
      {"\t 42 ", IntegerTextState::kNumber, 42},
      {"0", IntegerTextState::kNumber, 0},
      {"-", IntegerTextState::kMinusZero, 0},
      {"-0", IntegerTextState::kMinusZero, 0},
      {"x", IntegerTextState::kNoDigit, 0},
      {"+0", IntegerTextState::kNoDigit, 0},
      {"1x", IntegerTextState::kTrailing, 1},
      {"1 2", IntegerTextState::kTrailing, 1},
      {"99999999999", IntegerTextState::kNumber, INT_MAX},
      {"-99999999999", IntegerTextState::kNumber, INT_MIN},
  };
  for (const Case& c : cases) {
    // 7 is no case's expected value, so a case that expects 0 passes only if the reader really
    // stored 0.
    int v = 7;
    EXPECT_EQ(maint::ReadIntegerText(c.text, &v), c.state) << c.text;
    if (c.state != IntegerTextState::kEmpty) EXPECT_EQ(v, c.value) << c.text;
  }
  // Only the field's 31 characters are read.
  EXPECT_EQ(maint::ReadIntegerText(std::string(30, ' ') + "12", nullptr), IntegerTextState::kNumber);
}

// A cell is three big-endian 16-bit words: level, gain, brightness. Five slots make 30 bytes a
// channel and the channels follow one another, giving 90 bytes for three and 180 for six.
TEST(AdjustValuesTest, DensityWireLayoutRoundTrips) {
  for (int channels : {3, 6}) {
    maint::DensityValues v;
    for (int s = 0; s < maint::kDensitySlots; ++s)
      for (int c = 0; c < channels; ++c) {
        const int k = maint::DensityValues::Index(s, c);
        // Slot and channel carry different weights, so swapped cells show up. Levels run from -105
        // to 100, which puts negative numbers on the wire.
        v.level[k] = (s - 2) * 50 - c;
        v.gain[k] = 10 * s + c;
        v.brightness[k] = 1000 + 100 * c + s;
      }
    const std::vector<uint8_t> wire = maint::PackDensity(v, channels);
    ASSERT_EQ(wire.size(), channels == 6 ? 180u : 90u);
    // Channel 1, slot 3 starts at byte 30 + 18: level 49, gain 31, brightness 1103.
    const std::vector<uint8_t> cell(wire.begin() + 48, wire.begin() + 54);
    EXPECT_EQ(cell, (std::vector<uint8_t>{0x00, 49, 0x00, 31, 0x04, 0x4F}));
    // Slot 0 of channel 0: level -100 as FF 9C.
    EXPECT_EQ(wire[0], 0xFF);
    EXPECT_EQ(wire[1], 0x9C);
    maint::DensityValues back;
    ASSERT_TRUE(maint::UnpackDensity(wire.data(), static_cast<int>(wire.size()), channels, &back));
    // Whole arrays are compared, so with three channels the entries not carried on the wire must
    // also match those of a fresh DensityValues.
    EXPECT_EQ(back.level, v.level);
    EXPECT_EQ(back.gain, v.gain);
    EXPECT_EQ(back.brightness, v.brightness);
    EXPECT_FALSE(maint::UnpackDensity(wire.data(), static_cast<int>(wire.size()) - 1, channels, &back));
  }
  // The same bytes in three words separate the types: FF 80 is -128 as the signed level, but 65408
  // as the unsigned gain and brightness.
  const uint8_t ff80[90] = {0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80};
  maint::DensityValues v;
  ASSERT_TRUE(maint::UnpackDensity(ff80, 90, 3, &v));
  EXPECT_EQ(v.level[0], -128);
  EXPECT_EQ(v.gain[0], 65408);
  EXPECT_EQ(v.brightness[0], 65408);
}

TEST(AdjustValuesTest, DensityFormsAndMaskByModel) {
  struct Case {
    int model;
    int levelMin, gainMax, brightnessMax, width, length;
  } cases[] = {
      {18, -255, 63, 255, 15456, 708}, {40, -255, 63, 255, 15456, 708}, {45, -255, 63, 255, 25760, 708},
      {61, -255, 255, 999, 25535, 708}, {63, 0, 511, 5000, 51040, 1417}, {65, -128, 3000, 999, 25535, 708},
  };
  for (const Case& c : cases) {
    maint::DensityModelForm f{};
    ASSERT_TRUE(maint::DensityFormOf(c.model, &f)) << c.model;
    EXPECT_EQ(f.levelMin, c.levelMin) << c.model;
    EXPECT_EQ(f.gainMax, c.gainMax) << c.model;
    EXPECT_EQ(f.brightnessMax, c.brightnessMax) << c.model;
    EXPECT_EQ(f.chartWidth, c.width) << c.model;
    EXPECT_EQ(f.chartLength, c.length) << c.model;
  }
  maint::DensityModelForm f{};
  // 17 and 66 lie just outside the lowest and highest model of the table above.
  EXPECT_FALSE(maint::DensityFormOf(17, &f));
  EXPECT_FALSE(maint::DensityFormOf(66, &f));

  maint::DensityValues v;
  // Three different non-zero fills tell a cleared cell from a kept one, and one array from
  // another.
  v.level.fill(5);
  v.gain.fill(6);
  v.brightness.fill(7);
  maint::MaskUnusedDensity(40, &v);
  using V = maint::DensityValues;
  // For model 40 the cells checked in slots 0 and 4 come back 0, while slot 2 of channel 2 loses
  // its level but keeps its brightness.
  EXPECT_EQ(v.level[V::Index(0, 0)], 0);
  EXPECT_EQ(v.brightness[V::Index(4, 2)], 0);
  EXPECT_EQ(v.level[V::Index(2, 2)], 0);
  EXPECT_EQ(v.gain[V::Index(2, 1)], 6);
  EXPECT_EQ(v.brightness[V::Index(2, 2)], 7);
  maint::DensityValues w = {};
  w.level.fill(5);
  maint::MaskUnusedDensity(61, &w);
  EXPECT_EQ(w.level[V::Index(2, 2)], 5);
}

TEST(AdjustValuesTest, PositionLookup) {
  // Six bytes a sensor, with the offset as a big-endian word in the first two: bytes 24 and 25
  // hold 01 00, so the fifth offset is 256.
  const uint8_t record[30] = {0, 10, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 30, 0, 0, 0, 0,
                              0, 40, 0, 0, 0, 0, 0x01, 0x00, 0, 0, 0, 0};
  const auto off = maint::SensorOffsets(record);
  EXPECT_EQ(off, (std::array<int, 5>{10, 20, 30, 40, 256}));
  struct Case {
    // Sensors 1 and 5 cover 4704 positions and the three between them 4736, 23616 in total. The
    // pixel is the sensor's offset plus a one-based local pixel; sensor 1 starts 32 pixels in, so
    // position 0 gives 10 + 33 = 43. Positions outside 0 to 23615 give sensor 0, pixel 0.
    int p, sensor, pixel;
  } cases[] = {
      {0, 1, 43}, {4703, 1, 10 + 4736}, {4704, 2, 21}, {9439, 2, 20 + 4736}, {9440, 3, 31},
      {14176, 4, 41}, {18912, 5, 257}, {23615, 5, 256 + 4704}, {23616, 0, 0}, {-1, 0, 0},
  };
  for (const Case& c : cases) {
    const maint::SensorPixel sp = maint::LookupSensorPixel(c.p, off);
    EXPECT_EQ(sp.sensor, c.sensor) << c.p;
    EXPECT_EQ(sp.pixel, c.pixel) << c.p;
  }
}

// A colour chart whose pixel (x, y) is B = x, G = y, R = (x + y) & 255.
struct Chart {
  int w, h;
  std::vector<uint8_t> bits;
  Chart(int width, int height) : w(width), h(height), bits(static_cast<size_t>(width) * height * 3) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &bits[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(y);
        p[2] = static_cast<uint8_t>((x + y) & 255);
      }
  }
  // The returned image owns no pixels: its row function captures this chart's address, so the
  // chart has to stay alive and in place while the image is used.
  maint::ChartImage Image() const {
    maint::ChartImage img;
    img.width = w;
    img.height = h;
    img.bitCount = 24;
    img.row = [this](int y) { return &bits[static_cast<size_t>(y) * w * 3]; };
    return img;
  }
  // Averages pixel by pixel over columns x1 to x2 - 1 and rows y1 to y2 - 1, cutting the fraction.
  // The range must hold at least one pixel, or n stays 0 and the division fails.
  maint::ColourMean Expected(int x1, int y1, int x2, int y2) const {
    int64_t r = 0, g = 0, b = 0, n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x, ++n) {
        const uint8_t* p = &bits[(static_cast<size_t>(y) * w + x) * 3];
        b += p[0], g += p[1], r += p[2];
      }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
  }
};

TEST(AdjustValuesTest, BlockAndRectangleMeans) {
  const Chart chart(200, 120);
  const maint::ChartImage img = chart.Image();
  maint::ColourMean m;
  // A block is 64 by 64 and is refused, not clipped, when it leaves the chart: centre column 31
  // would start at -1, and centre row 89 would need row 120 of a chart that ends at 119.
  EXPECT_FALSE(maint::BlockMean(img, 31, 60, &m));
  EXPECT_FALSE(maint::BlockMean(img, 100, 89, &m));
  ASSERT_TRUE(maint::BlockMean(img, 32, 60, &m));
  const maint::ColourMean e = chart.Expected(0, 28, 64, 92);
  EXPECT_EQ(m.r, e.r);
  EXPECT_EQ(m.g, e.g);
  EXPECT_EQ(m.b, e.b);
  // Columns 0 to 63 average 31.5, which is cut to 31.
  EXPECT_EQ(m.b, 31);  // the block starts at column 0
  ASSERT_TRUE(maint::BlockMean(img, 168, 88, &m));

  // Corners in any order; a rectangle reaching outside is clipped to what remains.
  struct Case {
    // The cx and cy fields are the ordered and clipped corners for the expected mean; the second
    // corner is exclusive.
    int x1, y1, x2, y2, cx1, cy1, cx2, cy2;
  } cases[] = {
      {10, 10, 50, 30, 10, 10, 50, 30},
      {50, 30, 10, 10, 10, 10, 50, 30},
      {-20, 100, 15, 150, 0, 100, 15, 120},
      {190, -5, 260, 4, 190, 0, 200, 4},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(maint::RectMean(img, c.x1, c.y1, c.x2, c.y2, &m));
    const maint::ColourMean x = chart.Expected(c.cx1, c.cy1, c.cx2, c.cy2);
    EXPECT_EQ(m.r, x.r) << c.x1;
    EXPECT_EQ(m.g, x.g) << c.x1;
    EXPECT_EQ(m.b, x.b) << c.x1;
  }
  // A rectangle of zero width holds no pixels, and one wholly to the right of the chart is empty
  // after clipping; both must fail, as there is nothing to divide by.
  EXPECT_FALSE(maint::RectMean(img, 10, 10, 10, 40, &m));
  EXPECT_FALSE(maint::RectMean(img, 300, 10, 400, 40, &m));
  maint::ChartImage mono = img;
  mono.bitCount = 1;
  EXPECT_FALSE(maint::RectMean(mono, 0, 0, 10, 10, &m));
  EXPECT_FALSE(maint::BlockMean(mono, 50, 50, &m));

  // 8 bits: G from the palette (red for the block, green for a rectangle).
  std::vector<uint8_t> palette(1024);
  // Entries run blue, green, red and a spare byte. Green falls as red rises, so grey index 40
  // gives 40 through red and 215 through green, which shows which of the two was used.
  for (int i = 0; i < 256; ++i) {
    palette[4 * i] = 0;
    palette[4 * i + 1] = static_cast<uint8_t>(255 - i);
    palette[4 * i + 2] = static_cast<uint8_t>(i);
  }
  std::vector<uint8_t> grey(100 * 80, 40);
  maint::ChartImage g8;
  g8.width = 100, g8.height = 80, g8.bitCount = 8, g8.palette = palette.data();
  g8.row = [&](int y) { return &grey[static_cast<size_t>(y) * 100]; };
  ASSERT_TRUE(maint::BlockMean(g8, 50, 40, &m));
  EXPECT_EQ(m.g, 40);
  EXPECT_EQ(m.r, 0);
  ASSERT_TRUE(maint::RectMean(g8, 0, 0, 100, 80, &m));
  EXPECT_EQ(m.g, 215);
}

TEST(AdjustValuesTest, WholeHighResolutionChartSumsWithoutOverflow) {
  // 51,040 x 1,417 pixels of 255 overflow a 32-bit sum; one shared row keeps the fixture small.
  std::vector<uint8_t> row(51040 * 3, 255);
  maint::ChartImage img;
  img.width = 51040, img.height = 1417, img.bitCount = 24;
  // The same 153,120-byte row serves every y, where a full chart would take about 217 MB. The sum
  // per channel still reaches 18,442,538,400.
  img.row = [&](int) { return row.data(); };
  maint::ColourMean m;
  ASSERT_TRUE(maint::RectMean(img, 0, 0, 51040, 1417, &m));
  EXPECT_EQ(m.r, 255);
  EXPECT_EQ(m.g, 255);
  EXPECT_EQ(m.b, 255);
}

TEST(AdjustValuesTest, FeedCorrection) {
  struct Case {
    // The expected values fit 10000 * (1 - b / (a * (1 + d / 10000))): 1000 and 990 give 100 at d
    // = 0 and 198.02, returned as 198, at d = 100. With d = -10000 the divisor becomes 0, and 1e10
    // / 1e-300 exceeds a double; both are out of range.
    double a, b;
    int d;
    maint::FeedResult result;
    int value;
  } cases[] = {
      {1000, 990, 0, maint::FeedResult::kOk, 100},
      {1000, 990, 100, maint::FeedResult::kOk, 198},
      {1000, 1010, 0, maint::FeedResult::kOk, -100},
      {0, 990, 0, maint::FeedResult::kZeroLength, 0},
      {1000, 990, -10000, maint::FeedResult::kOutOfRange, 0},
      {1e-300, 1e10, 0, maint::FeedResult::kOutOfRange, 0},
  };
  for (const Case& c : cases) {
    int v = 12345;
    EXPECT_EQ(maint::FeedCorrection(c.a, c.b, c.d, &v), c.result) << c.a << " " << c.d;
    if (c.result == maint::FeedResult::kOk) EXPECT_EQ(v, c.value);
  }
  // 600 pixels at 600 per inch are one inch, 25.4 mm. The second pair covers the same distance
  // diagonally, by the 360, 480, 600 right triangle.
  EXPECT_NEAR(maint::PointDistanceMm(100, 100, 100, 700, 600), 25.4, 1e-9);
  EXPECT_NEAR(maint::PointDistanceMm(0, 0, 360, 480, 600), 25.4, 1e-9);
}

// ---- the automatic precision block ----

TEST(AdjustValuesTest, AutomaticPrecisionBlock) {
  struct Case {
    // Encoded as whole hundredths of a millimetre, big-endian: 1000.00 becomes 100000, or
    // 0x000186A0. Zero and negative lengths become FFFFFFFF, the same four bytes that 42949672.95
    // reaches as the largest value that fits.
    double mm;
    bool ok;
    std::vector<uint8_t> wire;
  } cases[] = {
      {1000.00, true, {0x00, 0x01, 0x86, 0xA0}},
      {0.0, true, {0xFF, 0xFF, 0xFF, 0xFF}},
      {-3.5, true, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0.019, true, {0x00, 0x00, 0x00, 0x01}},  // truncated
      {42949672.95, true, {0xFF, 0xFF, 0xFF, 0xFF}},
      {42949672.96, false, {}},  // no four-byte form
      {1e300, false, {}},
      {std::numeric_limits<double>::quiet_NaN(), false, {}},
      {std::numeric_limits<double>::infinity(), false, {}},
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {};
    ASSERT_EQ(maint::EncodeAutoActual(c.mm, out), c.ok) << c.mm;
    if (c.ok) EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.wire) << c.mm;
  }
  const uint8_t read[8] = {0x00, 0x01, 0x86, 0xA0, 0xFF, 0xFF, 0xFF, 0xFE};
  EXPECT_EQ(maint::DecodeAutoPrecision(read).actual, 100000u);
  EXPECT_EQ(maint::DecodeAutoPrecision(read).theoretical, 0xFFFFFFFEu);
  // An actual value of 0x80000001 reads as 0. The rule does not extend to the theoretical word,
  // which kept its set top bit in the block above.
  const uint8_t unset[8] = {0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05};
  EXPECT_EQ(maint::DecodeAutoPrecision(unset).actual, 0u);
  EXPECT_EQ(maint::DecodeAutoPrecision(unset).theoretical, 5u);
}

// ---- the sensor positions ----

TEST(AdjustValuesTest, SensorPositionsShownCheckedAndPicked) {
  using R = maint::PositionRefusal;
  // Group A from the scanner's lines; the record round-trips.
  maint::SensorPositions a = maint::DefaultSensorPositions(61);
  EXPECT_EQ(a.startLine, (std::array<int, 5>{0, 822, 0, 822, 0}));
  EXPECT_EQ(a.transferBytes[4], 5107);
  // Six bytes a sensor: start bit, transfer bytes and start line as big-endian words. Sensor 2's
  // start line therefore sits at bytes 10 and 11.
  const auto record = maint::PackSensorControl(a);
  EXPECT_EQ(record[2], 0x13);  // transfer bytes 5107 = 0x13F3 after the first start bit
  EXPECT_EQ(record[11], 0x36);  // sensor 2's start line 822 = 0x0336
  EXPECT_EQ(maint::UnpackSensorControl(record.data()).startLine, a.startLine);
  maint::ShownPositions shown = maint::ShownOf(a, 61);
  EXPECT_EQ(shown.originY, 0);
  // Each joint's offset is a positive lag, although the start lines step up at one joint and down
  // at the next.
  EXPECT_EQ(shown.offset, (std::array<int, 4>{822, 822, 822, 822}));
  EXPECT_EQ(shown.overlap, (std::array<int, 4>{700, 700, 700, 700}));
  // Moving the origin shifts the five start lines together, 0 and 822 becoming 10 and 832. The
  // overlaps turn into the start bits of sensors 2 to 5, while sensor 1 keeps 0.
  shown.originY += 10;
  EXPECT_EQ(maint::CheckPositions(shown, 61, &a).field, R::kNone);
  EXPECT_EQ(a.startLine, (std::array<int, 5>{10, 832, 10, 832, 10}));
  EXPECT_EQ(a.startBit, (std::array<int, 5>{0, 700, 700, 700, 700}));

  // Group B defaults; uneven offsets keep the leading sensors' line at the origin.
  maint::SensorPositions b = maint::DefaultSensorPositions(30);
  maint::ShownPositions shownB = maint::ShownOf(b, 30);
  EXPECT_EQ(shownB.originY, 0);
  EXPECT_EQ(shownB.offset, (std::array<int, 4>{600, 600, 600, 600}));
  // In group B sensors 2 and 4 lead. With sensor 2 at 0 the lines chain from joint to joint: 0 +
  // 600 for sensor 1, 0 + 610 for 3, 610 - 590 = 20 for 4 and 20 + 600 = 620 for 5.
  shownB.offset = {600, 610, 590, 600};
  ASSERT_EQ(maint::CheckPositions(shownB, 30, &b).field, R::kNone);
  EXPECT_EQ(b.startLine, (std::array<int, 5>{600, 0, 610, 20, 620}));
  EXPECT_EQ(maint::ShownOf(b, 30).offset, shownB.offset);

  // Refusals name the field; the record stays as it was.
  struct Refusal {
    int model;
    maint::ShownPositions shown;
    R::Field field;
    // Zero-based joint at fault, and 0 when the origin itself is refused. In the fourth case 65000
    // + 822 = 65822 no longer fits sixteen bits.
    int joint;
  } refusals[] = {
      {61, {0, 0, {700, -1, 700, 700}, {822, 822, 822, 822}}, R::kOverlap, 1},
      {61, {0, -1, {700, 700, 700, 700}, {822, 822, 822, 822}}, R::kOriginY, 0},
      {61, {0, 0, {700, 700, 700, 700}, {-5, -5, 822, 822}}, R::kOffset, 0},        // line 2 below 0
      {61, {0, 65000, {700, 700, 700, 700}, {822, 822, 822, 822}}, R::kOffset, 0},  // above 65,535
      {30, {0, 0, {0, 0, 0, 0}, {600, INT32_MAX, 600, 600}}, R::kOffset, 1},
  };
  for (const Refusal& r : refusals) {
    maint::SensorPositions p = maint::DefaultSensorPositions(r.model);
    const maint::SensorPositions before = p;
    const R got = maint::CheckPositions(r.shown, r.model, &p);
    EXPECT_EQ(got.field, r.field) << r.model << " " << r.shown.originY;
    EXPECT_EQ(got.joint, r.joint) << r.model;
    EXPECT_EQ(p.startLine, before.startLine);
  }

  // A pick across joint 1-2 of group A; the same pair on group B turns the offset's sign.
  maint::ShownPositions picked;
  // The two picked points give 130 - 100 = 30 columns of overlap and 195 - 200 = -5 lines of
  // offset.
  maint::ApplyJointPick(0, 61, 100, 200, 130, 195, &picked);
  EXPECT_EQ(picked.overlap[0], 30);
  EXPECT_EQ(picked.offset[0], -5);
  maint::ApplyJointPick(0, 30, 100, 200, 130, 195, &picked);
  // A pick adds to the offset already held: -5 from the first call plus 5, with the sign turned,
  // is 0.
  EXPECT_EQ(picked.offset[0], 0);
  EXPECT_EQ(maint::MaxStartBit(63), 2000);
  EXPECT_EQ(maint::MaxStartBit(61), 1000);
}

}  // namespace

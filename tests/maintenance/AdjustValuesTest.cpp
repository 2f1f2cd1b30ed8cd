// The adjustment dialogs' windowless arithmetic: the integer field reader, the density values'
// wire layout, the position lookup, the area means and the feed correction formula.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "maintenance/AdjustValues.h"

namespace {

using maint::IntegerTextState;

TEST(AdjustValuesTest, IntegerTextStates) {
  struct Case {
    const char* text;
    IntegerTextState state;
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
    int v = 7;
    EXPECT_EQ(maint::ReadIntegerText(c.text, &v), c.state) << c.text;
    if (c.state != IntegerTextState::kEmpty) EXPECT_EQ(v, c.value) << c.text;
  }
  // Only the field's 31 characters are read.
  EXPECT_EQ(maint::ReadIntegerText(std::string(30, ' ') + "12", nullptr), IntegerTextState::kNumber);
}

TEST(AdjustValuesTest, DensityWireLayoutRoundTrips) {
  for (int channels : {3, 6}) {
    maint::DensityValues v;
    for (int s = 0; s < maint::kDensitySlots; ++s)
      for (int c = 0; c < channels; ++c) {
        const int k = maint::DensityValues::Index(s, c);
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
    EXPECT_EQ(back.level, v.level);
    EXPECT_EQ(back.gain, v.gain);
    EXPECT_EQ(back.brightness, v.brightness);
    EXPECT_FALSE(maint::UnpackDensity(wire.data(), static_cast<int>(wire.size()) - 1, channels, &back));
  }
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
  EXPECT_FALSE(maint::DensityFormOf(17, &f));
  EXPECT_FALSE(maint::DensityFormOf(66, &f));

  maint::DensityValues v;
  v.level.fill(5);
  v.gain.fill(6);
  v.brightness.fill(7);
  maint::MaskUnusedDensity(40, &v);
  using V = maint::DensityValues;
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
  const uint8_t record[30] = {0, 10, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 30, 0, 0, 0, 0,
                              0, 40, 0, 0, 0, 0, 0x01, 0x00, 0, 0, 0, 0};
  const auto off = maint::SensorOffsets(record);
  EXPECT_EQ(off, (std::array<int, 5>{10, 20, 30, 40, 256}));
  struct Case {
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
  maint::ChartImage Image() const {
    maint::ChartImage img;
    img.width = w;
    img.height = h;
    img.bitCount = 24;
    img.row = [this](int y) { return &bits[static_cast<size_t>(y) * w * 3]; };
    return img;
  }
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
  EXPECT_FALSE(maint::BlockMean(img, 31, 60, &m));
  EXPECT_FALSE(maint::BlockMean(img, 100, 89, &m));
  ASSERT_TRUE(maint::BlockMean(img, 32, 60, &m));
  const maint::ColourMean e = chart.Expected(0, 28, 64, 92);
  EXPECT_EQ(m.r, e.r);
  EXPECT_EQ(m.g, e.g);
  EXPECT_EQ(m.b, e.b);
  EXPECT_EQ(m.b, 31);  // the block starts at column 0
  ASSERT_TRUE(maint::BlockMean(img, 168, 88, &m));

  // Corners in any order; a rectangle reaching outside is clipped to what remains.
  struct Case {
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
  EXPECT_FALSE(maint::RectMean(img, 10, 10, 10, 40, &m));
  EXPECT_FALSE(maint::RectMean(img, 300, 10, 400, 40, &m));
  maint::ChartImage mono = img;
  mono.bitCount = 1;
  EXPECT_FALSE(maint::RectMean(mono, 0, 0, 10, 10, &m));
  EXPECT_FALSE(maint::BlockMean(mono, 50, 50, &m));

  // 8 bits: G from the palette (red for the block, green for a rectangle).
  std::vector<uint8_t> palette(1024);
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
  img.row = [&](int) { return row.data(); };
  maint::ColourMean m;
  ASSERT_TRUE(maint::RectMean(img, 0, 0, 51040, 1417, &m));
  EXPECT_EQ(m.r, 255);
  EXPECT_EQ(m.g, 255);
  EXPECT_EQ(m.b, 255);
}

TEST(AdjustValuesTest, FeedCorrection) {
  struct Case {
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
  EXPECT_NEAR(maint::PointDistanceMm(100, 100, 100, 700, 600), 25.4, 1e-9);
  EXPECT_NEAR(maint::PointDistanceMm(0, 0, 360, 480, 600), 25.4, 1e-9);
}

}  // namespace

#include "imageops/ConvertColorDepth.h"

#include <gtest/gtest.h>

#include "tests/imageops/RowTestUtil.h"

namespace imgops {
namespace {

using test::Bgr;
using test::Bytes;
using test::ScanNeutral;

// The red channel's result for each grey value of one 24-bit row.
std::vector<int> RedCurve(const ConvertDepthInfo& info) {
  CConvertColorDepth conv;
  EXPECT_TRUE(conv.Init(&info));
  std::vector<int> out(256);
  for (int v = 0; v < 256; ++v) {
    int r = v, g = 0, b = 0;
    conv.AdjustPixel(r, g, b);
    out[v] = r;
  }
  return out;
}

TEST(ConvertColorDepth, NeutralCopiesBitForBitAlsoInPlace) {
  const int width = 1001;
  const Bytes src = test::RandomBytes(3 * width);
  CConvertColorDepth conv;
  ConvertDepthInfo info = ScanNeutral(width);
  info.gamma[0] = 0;  // 0 is as neutral as 100
  ASSERT_TRUE(conv.Init(&info));
  Bytes dst(src.size() + 3, 0xEE);
  EXPECT_EQ(conv.ConvertLine(dst.data(), src.data()), 3 * width);
  EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
  EXPECT_EQ(dst[3 * width], 0xEE) << "wrote past the row";
  Bytes inPlace = src;
  conv.ConvertLine(inPlace.data(), inPlace.data());
  EXPECT_EQ(inPlace, src);
}

TEST(ConvertColorDepth, ScanScaleEnds) {
  ConvertDepthInfo info = ScanNeutral(1);
  info.brightness[0] = 0;
  std::vector<int> c = RedCurve(info);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[127], 0);
  EXPECT_EQ(c[128], 1);
  EXPECT_EQ(c[255], 128);

  info.brightness[0] = 100;
  c = RedCurve(info);
  EXPECT_EQ(c[0], 128);
  EXPECT_EQ(c[127], 255);
  EXPECT_EQ(c[126], 254);

  // Contrast 100 multiplies by 100 rather than dividing by zero.
  info = ScanNeutral(1);
  info.contrast[0] = 100;
  c = RedCurve(info);
  EXPECT_EQ(c[126], 27);
  EXPECT_EQ(c[127], 127);
  EXPECT_EQ(c[128], 227);
  EXPECT_EQ(c[129], 255);

  // Contrast 0 flattens everything onto 127.
  info.contrast[0] = 0;
  c = RedCurve(info);
  for (int v : {0, 100, 255}) EXPECT_EQ(c[v], 127);

  // Contrast 25: factor one half, rounded half up.
  info.contrast[0] = 25;
  c = RedCurve(info);
  EXPECT_EQ(c[0], 64);    // -63.5 + 0.5 + 127
  EXPECT_EQ(c[255], 191);  // 64 + 0.5 + 127
}

TEST(ConvertColorDepth, GammaTruncatesAfterAddingAHalf) {
  ConvertDepthInfo info = ScanNeutral(1);
  info.gamma[0] = 200;
  std::vector<int> c = RedCurve(info);
  EXPECT_EQ(c[128], 181);  // sqrt(128/255) x 255 = 180.66
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[255], 255);
  info.gamma[0] = 50;
  EXPECT_EQ(RedCurve(info)[128], 64);  // (128/255)^2 x 255 = 64.25
  // Outside its range a gamma still gives numbers of the table: 0 raised to a negative power is
  // infinite and clamps to white rather than overflowing the conversion.
  info.gamma[0] = -100;
  c = RedCurve(info);
  EXPECT_EQ(c[0], 255);
  EXPECT_EQ(c[255], 255);
  EXPECT_EQ(c[1], 255);
}

TEST(ConvertColorDepth, ChannelsHaveTheirOwnSettings) {
  ConvertDepthInfo info = ScanNeutral(1);
  info.brightness[1] = 100;
  info.brightness[2] = 0;
  CConvertColorDepth conv;
  ASSERT_TRUE(conv.Init(&info));
  Bytes px = Bgr(10, 20, 200);
  conv.ConvertLine(px.data(), px.data());
  EXPECT_EQ(px, Bgr(10, 148, 73));
}

TEST(ConvertColorDepth, Clips) {
  struct Case {
    int r, g, b;
    int er, eg, eb;
  };
  ConvertDepthInfo info = ScanNeutral(1);
  info.whiteThreshold[0] = 200, info.whiteThreshold[1] = 210, info.whiteThreshold[2] = 220;
  info.blackThreshold[0] = 30, info.blackThreshold[1] = 40, info.blackThreshold[2] = 50;
  info.nearWhiteLevel = 150;
  info.nearWhiteSpread = 10;
  const Case cases[] = {
      {200, 210, 220, 255, 255, 255},  // white clip at the thresholds
      {199, 250, 250, 199, 250, 250},  // one channel below: untouched, and too spread for near-white
      {30, 40, 50, 0, 0, 0},           // black clip at the thresholds
      {31, 0, 0, 31, 0, 0},
      {150, 160, 155, 255, 255, 255},  // near-white
      {150, 161, 155, 150, 161, 155},  // spread 11
      {149, 150, 150, 149, 150, 150},  // below the level
  };
  CConvertColorDepth conv;
  ASSERT_TRUE(conv.Init(&info));
  for (const Case& c : cases) {
    Bytes px = Bgr(c.r, c.g, c.b);
    conv.ConvertLine(px.data(), px.data());
    EXPECT_EQ(px, Bgr(c.er, c.eg, c.eb)) << c.r << "," << c.g << "," << c.b;
  }
  // Spread 0 switches the near-white test off whatever the level.
  info.nearWhiteSpread = 0;
  info.nearWhiteLevel = 0;
  ASSERT_TRUE(conv.Init(&info));
  Bytes px = Bgr(150, 160, 155);
  conv.ConvertLine(px.data(), px.data());
  EXPECT_EQ(px, Bgr(150, 160, 155));
}

TEST(ConvertColorDepth, InitAgainStartsOver) {
  ConvertDepthInfo info = ScanNeutral(2);
  info.brightness[0] = 0;
  CConvertColorDepth conv;
  ASSERT_TRUE(conv.Init(&info));
  const ConvertDepthInfo neutral = ScanNeutral(2);
  ASSERT_TRUE(conv.Init(&neutral));
  Bytes row = {1, 2, 3, 4, 5, 6};
  const Bytes before = row;
  conv.ConvertLine(row.data(), row.data());
  EXPECT_EQ(row, before);
}

}  // namespace
}  // namespace imgops

/*
 * Checks tone adjustment of 24-bit and palette rows, and the expansion of one-bit rows to a byte
 * per pixel. Settings travel in a ConvertDepthInfo that Init reads, so a test that changes one
 * calls Init again before the next ConvertLine. The adjustment takes three routes: 24-bit pixels
 * are changed directly, a grey palette (mode 1) has its pixel indices remapped, and a colour
 * palette (mode 2) is itself rewritten during Init while rows pass through unchanged.
 */
#include "imageops/ConvertBrightnessContrast.h"

#include <gtest/gtest.h>

#include <vector>

#include "imageops/8BppColor.h"
#include "tests/imageops/RowTestUtil.h"

namespace imgops {
namespace {

using test::Bgr;
using test::Bytes;

// Sets only size and depth and leaves the other settings at the struct's defaults, which
// DialogScale shows to be the identity for red in 24-bit rows.
ConvertDepthInfo DialogNeutral(int width, int bits) {
  ConvertDepthInfo info;
  info.width = width;
  info.height = 1;
  info.bitsPerPixel = bits;
  return info;
}

// The red channel's result for every value, through one 24-bit row of 256 pixels.
std::vector<int> RedCurve(const ConvertDepthInfo& settings) {
  // Works on a copy, so the forced width and depth do not leak into the caller's settings.
  ConvertDepthInfo info = settings;
  info.width = 256;
  info.bitsPerPixel = 24;
  CConvertBrightnessContrast conv;
  EXPECT_TRUE(conv.Init(&info));
  Bytes row(3 * 256, 0);
  // Pixels are stored blue, green, red, so red is the third byte; it is governed by element 0 of
  // the settings arrays.
  for (int v = 0; v < 256; ++v) row[3 * v + 2] = BYTE(v);
  // Source and destination are the same buffer, so the converter has to work in place.
  conv.ConvertLine(row.data(), row.data());
  std::vector<int> out(256);
  for (int v = 0; v < 256; ++v) out[v] = row[3 * v + 2];
  return out;
}

std::vector<RGBQUAD> GreyPalette(std::initializer_list<int> greys) {
  std::vector<RGBQUAD> p;
  for (int g : greys) p.push_back({BYTE(g), BYTE(g), BYTE(g), 0});
  return p;
}

TEST(ConvertBrightnessContrast, DialogScale) {
  ConvertDepthInfo info = DialogNeutral(1, 24);
  std::vector<int> c = RedCurve(info);
  for (int v = 0; v < 256; ++v) ASSERT_EQ(c[v], v);

  info.brightness[0] = -255;
  EXPECT_EQ(RedCurve(info)[255], 0);
  info.brightness[0] = 40;
  // 10 + 40 is 50, while 230 + 40 is 270 and clamps to 255 instead of wrapping round to 14.
  c = RedCurve(info);
  EXPECT_EQ(c[10], 50);
  EXPECT_EQ(c[230], 255);

  // Contrast 100 multiplies by 100 rather than dividing by zero; -100 collapses onto 128.
  info = DialogNeutral(1, 24);
  info.contrast[0] = 100;
  c = RedCurve(info);
  EXPECT_EQ(c[127], 28);
  EXPECT_EQ(c[128], 128);
  EXPECT_EQ(c[129], 228);
  info.contrast[0] = -100;
  c = RedCurve(info);
  for (int v : {0, 127, 255}) EXPECT_EQ(c[v], 128);
  // Contrast 50: factor 2, truncated toward zero with no rounding.
  info.contrast[0] = 50;
  // Contrast scales the distance from 128: (100 - 128) * 2 + 128 = 72.
  c = RedCurve(info);
  EXPECT_EQ(c[100], 72);
  info.contrast[0] = -50;
  EXPECT_EQ(RedCurve(info)[101], 114);  // -13.5 + 128 = 114.5

  // Gamma first, then brightness.
  info = DialogNeutral(1, 24);
  info.gamma[0] = 200;
  info.brightness[0] = 10;
  // Gamma 200 acts as a square root: 255 * sqrt(128 / 255) is about 180.7, and brightness brings
  // it to 191. Adding the 10 first would give about 187.6.
  EXPECT_EQ(RedCurve(info)[128], 191);
}

TEST(ConvertBrightnessContrast, TwentyFourBitClips) {
  ConvertDepthInfo info = DialogNeutral(3, 24);
  info.whiteThreshold[0] = info.whiteThreshold[1] = info.whiteThreshold[2] = 240;
  info.blackThreshold[0] = info.blackThreshold[1] = info.blackThreshold[2] = 20;
  info.nearWhiteLevel = 200;
  info.nearWhiteSpread = 5;
  CConvertBrightnessContrast conv;
  ASSERT_TRUE(conv.Init(&info));
  // Each pixel exercises one clip with a value right on its limit. 240 still counts as white and
  // 20 as black. The third pixel misses the white threshold but has no channel below 200 and a
  // spread of exactly 5, so the near-white rule applies. The first pixel's spread is 10, so only
  // the white threshold can have whitened it.
  Bytes row = Bgr(250, 241, 240);
  for (BYTE b : Bgr(20, 3, 0)) row.push_back(b);
  for (BYTE b : Bgr(205, 200, 204)) row.push_back(b);
  Bytes expect = Bgr(255, 255, 255);
  for (BYTE b : Bgr(0, 0, 0)) expect.push_back(b);
  for (BYTE b : Bgr(255, 255, 255)) expect.push_back(b);
  Bytes dst(row.size());
  EXPECT_EQ(conv.ConvertLine(dst.data(), row.data()), 9);
  EXPECT_EQ(dst, expect);
}

TEST(ConvertBrightnessContrast, GreyPaletteMapsToTheNearestLowerIndexOnTies) {
  std::vector<RGBQUAD> palette = GreyPalette({0, 100, 120, 200, 255, 120});
  ConvertDepthInfo info = DialogNeutral(6, 8);
  info.paletteMode = 1;
  info.palette = palette.data();
  info.paletteEntries = int(palette.size());
  // Only element 0 is set, and in grey mode it shifts the whole grey value.
  info.brightness[0] = 10;  // 0->10, 100->110, 120->130, 200->210, 255->265
  CConvertBrightnessContrast conv;
  ASSERT_TRUE(conv.Init(&info));
  const Bytes src = {0, 1, 2, 3, 4, 5};
  Bytes dst(6);
  conv.ConvertLine(dst.data(), src.data());
  // 10 is nearer 0; 110 lies between 100 and 120 at equal distance: the lower index; 130 is nearer
  // 120 (entry 2 before its twin, entry 5); 210 is nearer 200; 265 clamps to 255.
  EXPECT_EQ(dst, (Bytes{0, 1, 2, 3, 4, 2}));
  EXPECT_TRUE(palette[1].rgbRed == 100) << "a grey palette is not rewritten";
}

TEST(ConvertBrightnessContrast, GreyPaletteLevels) {
  std::vector<RGBQUAD> palette = GreyPalette({40, 80, 160, 220});
  ConvertDepthInfo info = DialogNeutral(4, 8);
  info.paletteMode = 1;
  info.palette = palette.data();
  info.paletteEntries = 4;
  const Bytes src = {0, 1, 2, 3};
  Bytes dst(4);
  CConvertBrightnessContrast conv;
  // whiteLevel 0: everything becomes the lightest grey first.
  info.whiteLevel = 0;
  ASSERT_TRUE(conv.Init(&info));
  conv.ConvertLine(dst.data(), src.data());
  EXPECT_EQ(dst, (Bytes{3, 3, 3, 3}));
  // ... and then the darkest when blackLevel reaches it.
  info.blackLevel = 220;
  // The white step yields the palette's lightest grey, 220, not 255; that is why a blackLevel of
  // 220 still catches all four pixels.
  ASSERT_TRUE(conv.Init(&info));
  conv.ConvertLine(dst.data(), src.data());
  EXPECT_EQ(dst, (Bytes{0, 0, 0, 0}));
  info.whiteLevel = 150;
  info.blackLevel = 80;
  // Greys 40 and 80 go to the darkest entry and 160 and 220 to the lightest. Index 1 becoming 0
  // shows that blackLevel includes its own value.
  ASSERT_TRUE(conv.Init(&info));
  conv.ConvertLine(dst.data(), src.data());
  EXPECT_EQ(dst, (Bytes{0, 0, 3, 3}));
}

// A 16-entry palette image whose pixels reach 255: the values past the palette keep their index
// and nothing reads past a table (the sanitizer run checks the reads).
TEST(ConvertBrightnessContrast, PixelsPastTheGreyPaletteKeepTheirIndex) {
  std::vector<RGBQUAD> palette;
  for (int i = 0; i < 16; ++i) palette.push_back({BYTE(17 * i), BYTE(17 * i), BYTE(17 * i), 0});
  ConvertDepthInfo info = DialogNeutral(256, 8);
  info.paletteMode = 1;
  info.palette = palette.data();
  info.paletteEntries = 16;
  info.brightness[0] = 255;
  CConvertBrightnessContrast conv;
  ASSERT_TRUE(conv.Init(&info));
  Bytes src(256), dst(256);
  for (int i = 0; i < 256; ++i) src[i] = BYTE(i);
  conv.ConvertLine(dst.data(), src.data());
  // Brightness 255 lifts each palette grey to 255 after clamping, and entry 15 (17 * 15) is
  // exactly that.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], 15);
  for (int i = 16; i < 256; ++i) ASSERT_EQ(dst[i], i);
}

TEST(ConvertBrightnessContrast, ColourPaletteIsAdjustedInPlaceAndRowsPass) {
  // RGBQUAD lists blue first, so the first entry is blue 10, green 20, red 30.
  std::vector<RGBQUAD> palette = {{10, 20, 30, 0}, {250, 250, 245, 0}, {5, 0, 3, 0}};
  ConvertDepthInfo info = DialogNeutral(3, 8);
  info.paletteMode = 2;
  info.palette = palette.data();
  info.paletteEntries = 3;
  info.brightness[0] = 100;  // red
  info.brightness[2] = -5;   // blue
  info.whiteThreshold[0] = info.whiteThreshold[1] = info.whiteThreshold[2] = 240;
  info.blackThreshold[0] = info.blackThreshold[1] = info.blackThreshold[2] = 5;
  CConvertBrightnessContrast conv;
  // Init writes the adjusted colours into the caller's array, so a second Init on the same palette
  // would start from the changed values.
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(palette[0].rgbRed, 130);
  EXPECT_EQ(palette[0].rgbGreen, 20);
  EXPECT_EQ(palette[0].rgbBlue, 5);
  EXPECT_EQ(palette[1].rgbRed, 255);  // (345, 250, 245): white clip
  EXPECT_EQ(palette[1].rgbBlue, 255);
  // (103, 0, 0): red above its black threshold, no clip
  EXPECT_EQ(palette[2].rgbRed, 103);
  EXPECT_EQ(palette[2].rgbBlue, 0);
  const Bytes src = {2, 0, 1};
  Bytes dst(3);
  EXPECT_EQ(conv.ConvertLine(dst.data(), src.data()), 3);
  EXPECT_EQ(dst, src);
}

TEST(ConvertBrightnessContrast, OnlyEightAndTwentyFourBits) {
  CConvertBrightnessContrast conv;
  ConvertDepthInfo info = DialogNeutral(8, 1);
  EXPECT_FALSE(conv.Init(&info));
  info.bitsPerPixel = 8;
  info.paletteMode = 0;
  // Init accepts 8 bits with palette mode 0, yet ConvertLine then returns 0 and leaves the
  // destination untouched; success from Init does not promise output.
  EXPECT_TRUE(conv.Init(&info));
  Bytes src(8, 7), dst(8, 0xEE);
  EXPECT_EQ(conv.ConvertLine(dst.data(), src.data()), 0);
  EXPECT_EQ(dst, Bytes(8, 0xEE));
}

TEST(EightBppColor, ExpandsBitsByPolarity) {
  struct Case {
    int polarity;
    BYTE set, clear;
  };
  // Polarity 2 behaves like 0 and 0x101 like 1, so the converter tests neither for nonzero nor for
  // the whole integer being 1.
  const Case cases[] = {{1, 1, 0}, {0, 0, 1}, {2, 0, 1}, {0x101, 1, 0}};
  const Bytes src = {0xA5, 0x80};  // 1010 0101 1
  for (const Case& c : cases) {
    ConvertDepthInfo info = DialogNeutral(9, 1);
    info.monoPolarity = c.polarity;
    C8BppColor conv;
    ASSERT_TRUE(conv.Init(&info));
    // The tenth byte is a guard that shows nothing is written past nine pixels.
    Bytes dst(10, 0xEE);
    EXPECT_EQ(conv.ConvertLine(dst.data(), src.data()), 9);
    const Bytes expect = {c.set, c.clear, c.set, c.clear, c.clear, c.set, c.clear, c.set, c.set, 0xEE};
    EXPECT_EQ(dst, expect) << "polarity " << c.polarity;
  }
  // Width 1 reads only the top bit.
  ConvertDepthInfo info = DialogNeutral(1, 1);
  info.monoPolarity = 1;
  C8BppColor conv;
  conv.Init(&info);
  // Only the top bit is clear, so reading any other bit would give 1 instead of 0.
  const BYTE one = 0x7F;
  BYTE out = 0xEE;
  conv.ConvertLine(&out, &one);
  EXPECT_EQ(out, 0);
  // Other depths pass unchanged.
  info = DialogNeutral(3, 8);
  conv.Init(&info);
  const Bytes eight = {9, 8, 7};
  Bytes copy(3);
  conv.ConvertLine(copy.data(), eight.data());
  EXPECT_EQ(copy, eight);
}

}  // namespace
}  // namespace imgops

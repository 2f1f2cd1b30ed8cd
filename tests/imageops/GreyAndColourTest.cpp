/*
 * Checks the grey and colour conversions against values worked out by hand: palette grey
 * filtering, reduction of 24, 8 and 1 bit rows to bytes, separation into ink planes, pixel
 * adjustment and hue, lightness and saturation. The row converters share one pattern: fill a
 * ConvertDepthInfo, call Init, then ConvertLine, with Init repeated whenever the settings change.
 * The colour classes need no Init; their fields or SetSeparation are set before the call. Most
 * tests walk a table of cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imageops/ColorAdjust.h"
#include "imageops/GrayFilter.h"
#include "imageops/GrayScale.h"
#include "imageops/HLSColorSpace.h"
#include "tests/imageops/RowTestUtil.h"

namespace imgops {
namespace {

using test::Bgr;
using test::Bytes;

// Builds a grey palette by giving all three channels of entry i the value grey(i). A lambda passed
// here must capture nothing, since the parameter is a plain function pointer.
std::vector<RGBQUAD> Greys(int (*grey)(int)) {
  std::vector<RGBQUAD> p(256);
  for (int i = 0; i < 256; ++i) p[i] = {BYTE(grey(i)), BYTE(grey(i)), BYTE(grey(i)), 0};
  return p;
}

// The info keeps only a pointer to the palette, so the caller's vector must stay alive and
// unresized while it is used. Brightness and contrast of 50 are the neutral settings.
ConvertDepthInfo GreyScan(RGBQUAD* palette, int width = 256) {
  ConvertDepthInfo info;
  info.width = width;
  info.palette = palette;
  info.brightness[0] = 50;
  info.contrast[0] = 50;
  return info;
}

Bytes Ramp() {
  Bytes r(256);
  for (int i = 0; i < 256; ++i) r[i] = BYTE(i);
  return r;
}

TEST(GrayFilter, ContrastOneHundred) {
  std::vector<RGBQUAD> palette = Greys([](int i) { return i; });
  ConvertDepthInfo info = GreyScan(palette.data());
  info.contrast[0] = 100;
  CGrayFilter conv;
  ASSERT_TRUE(conv.Init(&info));
  Bytes dst(256);
  // The palette maps each index to the same grey, so the resulting indexes can be read as greys.
  // Around 127 each input step becomes 100: 126 gives 27 and 128 gives 227, while 125 and 129 fall
  // outside the byte range and are clamped to 0 and 255.
  EXPECT_EQ(conv.ConvertLine(dst.data(), Ramp().data()), 256);
  EXPECT_EQ(dst[125], 0);
  EXPECT_EQ(dst[126], 27);
  EXPECT_EQ(dst[127], 127);
  EXPECT_EQ(dst[128], 227);
  EXPECT_EQ(dst[129], 255);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[255], 255);
}

TEST(GrayFilter, NearestIndexLowestOnTiesAndLevels) {
  // Sixteen greys, each held by sixteen entries.
  std::vector<RGBQUAD> palette = Greys([](int i) { return i / 16 * 17; });
  ConvertDepthInfo info = GreyScan(palette.data());
  info.gamma[0] = 0;
  CGrayFilter conv;
  ASSERT_TRUE(conv.Init(&info));
  Bytes dst(256);
  conv.ConvertLine(dst.data(), Ramp().data());
  // Sixteen entries tie for each grey and the lowest index wins: entry 37 is grey 34, which is
  // found first at index 32.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(dst[i], i / 16 * 16) << i;

  // Brightness 59 adds 23: grey 17 -> 40, nearer 34 than 51.
  info.brightness[0] = 59;
  info.whiteLevel = 200;  // 187 + 23 = 210: the lightest
  info.blackLevel = 30;   // 0 + 23 = 23: the darkest
  ASSERT_TRUE(conv.Init(&info));
  conv.ConvertLine(dst.data(), Ramp().data());
  // The levels override the nearest match. Grey 23 alone would be nearest 17, at index 16, but it
  // lies under the black level and gives 0. Likewise 210 is nearest 204, at index 192, but it
  // passes the white level and gives 240.
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[16], 32);
  EXPECT_EQ(dst[11 * 16], 240);
  EXPECT_EQ(dst[10 * 16], 11 * 16);  // 170 + 23 = 193, nearer 187
}

TEST(GrayFilter, RefusesAColourPalette) {
  std::vector<RGBQUAD> palette = Greys([](int i) { return i; });
  // Only the last entry is made coloured, so a check that stops early would miss it.
  palette[255].rgbBlue = 0;
  ConvertDepthInfo info = GreyScan(palette.data());
  CGrayFilter conv;
  EXPECT_FALSE(conv.Init(&info));
  info.palette = nullptr;
  EXPECT_FALSE(conv.Init(&info));
}

TEST(GrayScale, EachDepth) {
  CGrayScale conv;
  ConvertDepthInfo info;
  info.width = 2;
  info.bitsPerPixel = 24;
  ASSERT_TRUE(conv.Init(&info));
  // (2 x blue + 9 x green + 5 x red) >> 4: red 79, blue 31.
  const Bytes colour = {0, 0, 255, 255, 0, 0};
  // Pixels are stored blue first. Red gives 5 x 255 >> 4 = 79 and blue gives 2 x 255 >> 4 = 31.
  Bytes dst(2);
  EXPECT_EQ(conv.ConvertLine(dst.data(), colour.data()), 2);
  EXPECT_EQ(dst, (Bytes{79, 31}));

  BYTE table[256];
  for (int i = 0; i < 256; ++i) table[i] = BYTE(255 - i);
  info.bitsPerPixel = 8;
  info.greyTable = table;
  ASSERT_TRUE(conv.Init(&info));
  conv.ConvertLine(dst.data(), Bytes{0, 200}.data());
  EXPECT_EQ(dst, (Bytes{255, 55}));

  // A width past a multiple of eight, in place, and nothing written beyond it.
  info.width = 19;
  ASSERT_TRUE(conv.Init(&info));
  // Nineteen is two groups of eight and three left over. The twentieth byte is a guard: the table
  // turns 0 into 255, so converting one pixel too many would show.
  Bytes row(20, 0);
  for (int i = 0; i < 19; ++i) row[i] = BYTE(10 * i);
  conv.ConvertLine(row.data(), row.data());
  for (int i = 0; i < 19; ++i) EXPECT_EQ(row[i], 255 - 10 * i) << i;
  EXPECT_EQ(row[19], 0);
}

TEST(GrayScale, PageColoursOfOneBitRows) {
  struct Case {
    const char* what;
    std::vector<COLORREF> palette;
    COLORREF back, fore;
    int polarity;
    BYTE set, clear;
  };
  const COLORREF white = RGB(255, 255, 255), black = 0, red = RGB(255, 0, 0);
  // The set and clear results are palette indexes. In the second case the back colour, white, is
  // entry 2 and the fore colour, black, is entry 1, so a set bit gives 2 and a clear bit 1;
  // polarity 1 swaps them. With neither colour in the palette the bits give 1 and 0.
  const Case cases[] = {
      {"neither page colour", {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)}, white, black, 0, 1, 0},
      {"back and fore", {RGB(9, 9, 9), black, white}, white, black, 0, 2, 1},
      {"inverted", {RGB(9, 9, 9), black, white}, white, black, 1, 1, 2},
      {"one colour for both, then stop", {black, red, red}, red, red, 0, 1, 1},
  };
  for (const Case& c : cases) {
    std::vector<RGBQUAD> palette;
    for (COLORREF x : c.palette) palette.push_back({GetBValue(x), GetGValue(x), GetRValue(x), 0});
    ConvertDepthInfo info;
    info.width = 3;
    info.bitsPerPixel = 1;
    info.palette = palette.data();
    info.paletteEntries = int(palette.size());
    info.backColor = c.back;
    info.foreColor = c.fore;
    info.monoPolarity = c.polarity;
    CGrayScale conv;
    ASSERT_TRUE(conv.Init(&info));
    const BYTE src = 0xA0;  // set, clear, set
    Bytes dst(3);
    conv.ConvertLine(dst.data(), &src);
    EXPECT_EQ(dst, (Bytes{c.set, c.clear, c.set})) << c.what;
  }
}

TEST(ColorAdjust, Separation) {
  struct Case {
    BOOL separate, ink;
    int r, g, b;
    Bytes planes;  // black, cyan, magenta, yellow; 9 = untouched
  };
  // For 100, 150, 50 the complements are 155, 105 and 205. The smallest, 105, becomes black and is
  // taken off the others, leaving 50, 0 and 100. With ink FALSE each plane holds 255 minus its ink
  // value. Without separation only the first plane is written, from the grey value.
  const Case cases[] = {
      {TRUE, TRUE, 255, 255, 255, {0, 0, 0, 0}},
      {TRUE, TRUE, 255, 0, 0, {0, 0, 255, 255}},
      {TRUE, TRUE, 100, 150, 50, {105, 50, 0, 100}},
      {TRUE, FALSE, 255, 0, 0, {255, 255, 0, 0}},
      {TRUE, FALSE, 100, 150, 50, {150, 205, 255, 155}},
      {FALSE, TRUE, 255, 0, 0, {176, 9, 9, 9}},  // grey of red: 79
      {FALSE, FALSE, 0, 0, 255, {31, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    CColorAdjust adjust;
    EXPECT_TRUE(adjust.SetSeparation(c.separate, c.ink));
    Bytes rows[4] = {Bytes(2, 9), Bytes(2, 9), Bytes(2, 9), Bytes(2, 9)};
    ColorPlanes planes;
    for (int k = 0; k < 4; ++k) planes.plane[k] = rows[k].data();
    Bytes src = Bgr(c.r, c.g, c.b);
    // The same pixel is sent twice, so the second result lands correctly only if the plane
    // pointers moved on after the first.
    for (BYTE v : Bgr(c.r, c.g, c.b)) src.push_back(v);
    adjust.SeparateLine(planes, src.data(), 2);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(rows[k], Bytes(2, c.planes[k])) << c.r << "," << c.g << "," << c.b << " plane " << k;
      const int written = c.separate || k == 0 ? 2 : 0;
      EXPECT_EQ(planes.plane[k], rows[k].data() + written) << "plane " << k << " advances per pixel written";
    }
  }
}

TEST(ColorAdjust, AdjustPixel) {
  struct Case {
    int lightness, contrast, brightness, saturation;
    int r, g, b;
    int er, eg, eb;
  };
  // Contrast works around 128: with factor 3, 138 becomes 128 + 30 = 158, 120 becomes 104, and 200
  // would be 344 and is clamped to 255. Saturation 0 pulls all channels to one grey.
  const Case cases[] = {
      {50, 50, 50, 50, 10, 200, 255, 10, 200, 255},
      {50, 51, 50, 50, 10, 200, 255, 10, 200, 255},     // k = 50: contrast unchanged
      {50, 100, 50, 50, 138, 120, 200, 158, 104, 255},  // factor 3
      {50, 50, 100, 50, 10, 200, 0, 138, 255, 128},     // +128
      {50, 50, 0, 50, 10, 200, 0, 0, 72, 0},            // -128
      {100, 50, 50, 50, 100, 100, 100, 200, 200, 200},  // grey: no colour difference
      {50, 50, 50, 0, 200, 100, 50, 124, 124, 124},
      {50, 50, 50, 100, 150, 100, 90, 186, 86, 67},  // green takes 39/76 of dr
  };
  for (const Case& c : cases) {
    CColorAdjust adjust;
    adjust.lightness = c.lightness;
    adjust.contrast = c.contrast;
    adjust.brightness = c.brightness;
    adjust.saturation = c.saturation;
    BYTE out[3];
    adjust.AdjustPixel(out, c.r, c.g, c.b);
    EXPECT_EQ(Bytes(out, out + 3), Bgr(c.er, c.eg, c.eb))
        << c.lightness << "/" << c.contrast << "/" << c.brightness << "/" << c.saturation;
  }
}

TEST(HLSColorSpace, FromColorRef) {
  struct Case {
    COLORREF c;
    int hue, lightness, saturation;
  };
  // Lightness is the mean of the largest and smallest channel, rounded down: 222 and 178 give 200,
  // and 255 and 0 give 127. Greys have hue 0 and saturation 0.
  const Case cases[] = {
      {RGB(255, 0, 0), 0, 127, 255},     {RGB(0, 255, 0), 120, 127, 255}, {RGB(0, 0, 255), 240, 127, 255},
      {RGB(255, 255, 255), 0, 255, 0},   {RGB(0, 0, 0), 0, 0, 0},          {RGB(222, 200, 178), 30, 200, 102},
      {RGB(255, 0, 2), 359, 127, 255},  // just below red: -1, not 0
      {RGB(255, 0, 128), 330, 127, 255}, {RGB(100, 50, 200), 260, 125, 153},
  };
  for (const Case& c : cases) {
    CHLSColorSpace hls;
    EXPECT_EQ(hls.FromColorRef(c.c), c.hue) << std::hex << c.c;
    EXPECT_EQ(hls.hue, c.hue);
    EXPECT_EQ(hls.lightness, c.lightness) << std::hex << c.c;
    EXPECT_EQ(hls.saturation, c.saturation) << std::hex << c.c;
  }
}

TEST(HLSColorSpace, ToColorRef) {
  struct Case {
    int hue, lightness, saturation;
    COLORREF c;
  };
  // The conversion back is not an exact inverse: pure red has lightness 127 and returns as 254,
  // twice that, instead of 255. Hue 360 is accepted and equals hue 0.
  const Case cases[] = {
      {0, 127, 0, RGB(127, 127, 127)},  {0, 127, 255, RGB(254, 0, 0)},    {120, 127, 255, RGB(0, 254, 0)},
      {240, 127, 255, RGB(0, 0, 254)},  {30, 200, 100, RGB(222, 200, 178)}, {360, 127, 255, RGB(254, 0, 0)},
  };
  for (const Case& c : cases) {
    CHLSColorSpace hls;
    hls.hue = c.hue;
    hls.lightness = BYTE(c.lightness);
    hls.saturation = BYTE(c.saturation);
    EXPECT_EQ(hls.ToColorRef(), c.c) << c.hue << "/" << c.lightness << "/" << c.saturation;
  }
  CHLSColorSpace fresh;
  EXPECT_EQ(fresh.ToColorRef(), RGB(127, 127, 127));
}

TEST(HLSColorSpace, RotateHue) {
  struct Case {
    int from, delta, to;
  };
  // Wrapping starts only above 360: 355 + 10 = 365 becomes 5, but 350 + 10 stays at 360. Below
  // zero 360 is added, so 5 - 10 becomes 355.
  const Case cases[] = {{355, 10, 5}, {350, 10, 360}, {5, -10, 355}, {0, 0, 0}, {100, 20, 120}};
  for (const Case& c : cases) {
    CHLSColorSpace hls;
    hls.hue = c.from;
    hls.RotateHue(c.delta);
    EXPECT_EQ(hls.hue, c.to) << c.from << " + " << c.delta;
  }
}

}  // namespace
}  // namespace imgops

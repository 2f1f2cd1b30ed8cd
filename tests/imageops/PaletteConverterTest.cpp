/*
 * Sends rows through the row converters and checks the indexes or colours that come out against
 * worked values, a mapper's own answers or the source image. A converter is driven in a fixed
 * order: SetConvertIndex where a mapper is used, then Init with a filled ConvertDepthInfo, then
 * ConvertLine once per row; another Init starts over. The record only points at the palette, so a
 * test keeps its palette vector alive beside the converter. Where a mapper is needed, a tree
 * builder first reduces a synthetic photo and supplies both the palette and the index.
 */
#include <gtest/gtest.h>

#include "imageops/24BppColor.h"
#include "imageops/256ColorTo256Color.h"
#include "imageops/DecPaletteTreeOptErr.h"
#include "imageops/FullColorTo256Color.h"
#include "imageops/FullColorTo256ColorOptErr.h"
#include "imageops/FullColorTo256ErrorDiff.h"
#include "tests/imageops/PaletteTestUtil.h"
#include "tests/imageops/RowTestUtil.h"

using namespace imgops;
using test::Bytes;

namespace {

// The record holds a raw pointer into the vector, so the palette must outlive the record's use and
// must not be resized after this call.
ConvertDepthInfo WithPalette(int width, std::vector<RGBQUAD>& palette) {
  ConvertDepthInfo info = test::ScanNeutral(width);
  info.palette = palette.data();
  info.paletteEntries = static_cast<int>(palette.size());
  return info;
}

std::vector<RGBQUAD> StandardPalette256() {
  const auto& standard = CFullColorTo256Color::StandardPalette();
  std::vector<RGBQUAD> pal(standard.begin(), standard.end());
  // The padding has the same white as cube entry 215, which comes first and so wins a tie.
  pal.resize(256, RGBQUAD{255, 255, 255, 0});
  return pal;
}

// Converts one row of pixels given as (red, green, blue).
Bytes Convert(CConvertDepth& conv, const std::vector<std::array<int, 3>>& pixels) {
  // ConvertLine is given no length, so the number of pixels passed here must equal the width set
  // at Init.
  Bytes src, dst(pixels.size());
  for (const auto& p : pixels) src.insert(src.end(), {BYTE(p[2]), BYTE(p[1]), BYTE(p[0])});
  conv.ConvertLine(dst.data(), src.data());
  return dst;
}

}  // namespace

TEST(FullColorTo256Color, CubeRuleExtrasAndNearestSearch) {
  struct Case {
    std::vector<RGBQUAD> palette;
    std::array<int, 3> pixel;  // red, green, blue
    int index;
  };
  std::vector<RGBQUAD> cube216 = StandardPalette256();
  // Cutting to 216 entries leaves the bare 6 x 6 x 6 cube, indexed as red + 6 * green + 36 * blue
  // in steps of 51: {0, 51, 102} gives 0 + 6 * 1 + 36 * 2 = 78.
  cube216.resize(216);
  // Too few entries for the cube, so pixels are searched by squared distance. For {200, 0, 0} the
  // distances to the first three are 40000, 36300 and 30700, hence index 2.
  const std::vector<RGBQUAD> small = {{0, 0, 0, 0}, {10, 10, 10, 0}, {30, 30, 30, 0}, {10, 10, 10, 0}};
  const Case cases[] = {
      {StandardPalette256(), {0, 51, 102}, 78},
      {StandardPalette256(), {192, 192, 192}, 222},
      {StandardPalette256(), {0, 0, 190}, 218},        // extras: blue 190 is nearer to 192 than to the cube's 204
      {StandardPalette256(), {255, 255, 255}, 215},    // exact cube entry, no search
      {cube216, {192, 192, 192}, 4 + 6 * 4 + 36 * 4},  // cube without extras: nothing searched
      {small, {20, 20, 20}, 1},                        // equal distances: the lower index
      {small, {10, 10, 10}, 1},                        // the exact match ends the search before the duplicate
      {small, {200, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    std::vector<RGBQUAD> pal = c.palette;
    CFullColorTo256Color conv;
    ConvertDepthInfo info = WithPalette(1, pal);
    ASSERT_TRUE(conv.Init(&info));
    EXPECT_EQ(Convert(conv, {c.pixel})[0], c.index) << c.pixel[0] << "," << c.pixel[1] << "," << c.pixel[2];
  }
}

TEST(FullColorTo256Color, AdjustsBeforeMappingAndUsesTheMapper) {
  std::vector<RGBQUAD> pal = StandardPalette256();
  CFullColorTo256Color bright;
  ConvertDepthInfo info = WithPalette(2, pal);
  for (int& b : info.brightness) b = 100;  // adds 128
  ASSERT_TRUE(bright.Init(&info));
  // The order matters: black mapped before the adjustment would give index 0. The second pixel
  // becomes 127 + 128 = 255, the cube's white.
  EXPECT_EQ(Convert(bright, {{0, 0, 0}, {127, 127, 127}}), (Bytes{229, 215}));  // 128 grey is an extra

  const test::BgrImage img = test::Photo(40, 30);
  CDecPaletteTree builder;
  auto palette = test::Reduce(builder, img, 64);
  ASSERT_EQ(palette.size(), 64u);
  auto mapper = builder.CreateConvertIndex();
  ASSERT_NE(mapper, nullptr);
  // Taken before the pointer moves into the converter, which then has to keep the mapper alive for
  // the comparison below.
  const CConvertIndex& map = *mapper;
  CFullColorTo256Color conv;
  conv.SetConvertIndex(std::move(mapper));
  ConvertDepthInfo neutral = WithPalette(img.width, palette);
  ASSERT_TRUE(conv.Init(&neutral));
  Bytes dst(static_cast<size_t>(img.width));
  for (int y = 0; y < img.height; ++y) {
    conv.ConvertLine(dst.data(), img.Row(y));
    for (int x = 0; x < img.width; ++x) {
      const BYTE* p = img.Row(y) + 3 * x;
      // Rows store blue first while Map takes red first, hence the reversed subscripts.
      ASSERT_EQ(dst[x], map.Map(p[2], p[1], p[0]));
    }
  }
}

TEST(FullColorTo256Color, RefusesAPaletteCountWithoutPalette) {
  ConvertDepthInfo info = test::ScanNeutral(4);
  info.paletteEntries = 16;
  CFullColorTo256Color conv;
  EXPECT_FALSE(conv.Init(&info));
}

TEST(FullColorTo256ErrorDiff, WorkedRowAndCarriedState) {
  std::vector<RGBQUAD> pal = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  CFullColorTo256ErrorDiff conv;
  ConvertDepthInfo info = WithPalette(64, pal);
  ASSERT_TRUE(conv.Init(&info));
  const std::vector<std::array<int, 3>> grey(64, {128, 128, 128});
  const Bytes first = Convert(conv, grey);
  // Values are in sixteenths: grey is 128 * 16 = 2048 and white 255 * 16 = 4080.
  EXPECT_EQ(first[0], 1);  // 2048 is nearer to 4080 than to 0
  // White overshot the first pixel by 2032; 7/16 of that, 889, is taken from its right neighbour,
  // which is then nearer to black.
  EXPECT_EQ(first[1], 0);  // 2048 - 889 = 1159
  int white = 0;
  // Indexes are 0 or 1, so the sum counts the white pixels among 32 * 64 = 2048.
  for (int row = 0; row < 32; ++row)
    for (BYTE b : Convert(conv, grey)) white += b;
  EXPECT_NEAR(white, 32 * 32, 40);  // grey 128 is half white

  // Init again starts over: the first row repeats.
  ASSERT_TRUE(conv.Init(&info));
  EXPECT_EQ(Convert(conv, grey), first);
}

TEST(FullColorTo256ColorOptErr, NeedsTheOptimisedBuildersTable) {
  const test::BgrImage img = test::Photo(80, 60, 9);
  // A full-sized palette is present in the two refused cases, so the index is what decides them.
  std::vector<RGBQUAD> pal(256);
  {
    CFullColorTo256ColorOptErr conv;
    ConvertDepthInfo info = WithPalette(img.width, pal);
    EXPECT_FALSE(conv.Init(&info));
    Bytes row(80);
    EXPECT_EQ(conv.ConvertLine(row.data(), img.Row(0)), 0);
  }
  {
    CDecPaletteTree plain;
    ASSERT_FALSE(test::Reduce(plain, img, 32).empty());
    CFullColorTo256ColorOptErr conv;
    conv.SetConvertIndex(plain.CreateConvertIndex());
    ConvertDepthInfo info = WithPalette(img.width, pal);
    EXPECT_FALSE(conv.Init(&info));
  }
  CDecPaletteTreeOptErr builder;
  pal = test::Reduce(builder, img, 32);
  ASSERT_EQ(pal.size(), 32u);
  CFullColorTo256ColorOptErr conv;
  conv.SetConvertIndex(builder.CreateConvertIndex());
  ConvertDepthInfo info = WithPalette(img.width, pal);
  ASSERT_TRUE(conv.Init(&info));
  // The copy supplies the dimensions; PutIndexes overwrites each pixel before the comparison.
  test::BgrImage out = img;
  Bytes row(static_cast<size_t>(img.width));
  for (int y = 0; y < img.height; ++y) {
    conv.ConvertLine(row.data(), img.Row(y));
    test::PutIndexes(out, y, row.data(), pal);
  }
  EXPECT_GT(test::Psnr(img, out), 20.0);
}

TEST(C256ColorTo256Color, NeutralKeepsIndexesAndAdjustedOnesMove) {
  std::vector<RGBQUAD> pal = {{0, 0, 0, 0}, {100, 100, 100, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, {200, 200, 200, 0}};
  C256ColorTo256Color conv;
  ConvertDepthInfo info = WithPalette(5, pal);
  ASSERT_TRUE(conv.Init(&info));
  Bytes src = {0, 1, 2, 3, 4}, dst(5);
  conv.ConvertLine(dst.data(), src.data());
  // Entry 2 repeats the black of entry 0, so it moves to the lower index even with neutral
  // settings.
  EXPECT_EQ(dst, (Bytes{0, 1, 0, 3, 4}));

  for (int& b : info.brightness) b = 100;  // + 128
  ASSERT_TRUE(conv.Init(&info));
  conv.ConvertLine(dst.data(), src.data());
  // Grey 0 becomes 128, nearest to 100. Grey 100 becomes 228, which is 27 from 255 but 28 from
  // 200. Grey 200 is clipped to 255.
  EXPECT_EQ(dst, (Bytes{1, 3, 1, 3, 3}));
}

TEST(C24BppColor, BitsAndIndexesToColours) {
  std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  C24BppColor conv;
  ConvertDepthInfo info = test::ScanNeutral(9, 1);
  info.palette = bw.data();
  info.paletteEntries = 2;
  info.monoPolarity = 0x100;  // low byte 0: 0 bits take entry 1
  ASSERT_TRUE(conv.Init(&info));
  // Nine pixels take two source bytes; the set bits are pixels 0 and 8.
  Bytes src = {0x80, 0x80}, dst(27);
  conv.ConvertLine(dst.data(), src.data());
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 6), (Bytes{0, 0, 0, 255, 255, 255}));
  EXPECT_EQ(Bytes(dst.begin() + 21, dst.end()), (Bytes{255, 255, 255, 0, 0, 0}));  // pixel 8 is the next byte's first
  info.monoPolarity = 1;
  ASSERT_TRUE(conv.Init(&info));
  conv.ConvertLine(dst.data(), src.data());
  EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 6), (Bytes{255, 255, 255, 0, 0, 0}));

  // 8-bit rows: bytes past the palette's count read white, not past the caller's array.
  std::vector<RGBQUAD> three = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  info = test::ScanNeutral(3, 8);
  info.palette = three.data();
  info.paletteEntries = 3;
  ASSERT_TRUE(conv.Init(&info));
  Bytes idx = {2, 0, 200}, out(9);
  conv.ConvertLine(out.data(), idx.data());
  EXPECT_EQ(out, (Bytes{7, 8, 9, 1, 2, 3, 255, 255, 255}));

  info.palette = nullptr;
  // The count is still 3, so the null pointer alone causes the refusal.
  EXPECT_FALSE(conv.Init(&info));
}

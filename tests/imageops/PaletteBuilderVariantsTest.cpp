#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "imageops/DecPaletteTreeHMed.h"
#include "imageops/DecPaletteTreeHue.h"
#include "imageops/DecPaletteTreeOptErr.h"
#include "tests/imageops/PaletteTestUtil.h"

using namespace imgops;
using imgops::test::BgrImage;

namespace {

bool Is(const RGBQUAD& e, int blue, int green, int red) {
  return e.rgbBlue == blue && e.rgbGreen == green && e.rgbRed == red;
}

// Pixels (blue, green, red) appended count times.
void Append(BgrImage& img, int count, BYTE blue, BYTE green, BYTE red) {
  for (int i = 0; i < count; ++i) img.pixels.insert(img.pixels.end(), {blue, green, red});
}

// Lays appended pixels out as rows of the given width.
BgrImage Rows(BgrImage img, int width) {
  img.width = width;
  img.height = static_cast<int>(img.pixels.size() / 3 / width);
  img.pixels.resize(static_cast<size_t>(img.width) * img.height * 3);
  return img;
}

// The hue bin (0..127) and saturation of a colour as the hue builder sees it.
std::pair<int, int> HueOf(int blue, int green, int red) {
  const int y = (59 * green + 30 * red + 11 * blue + 50) / 100;
  double a = std::atan2(red - y, blue - y) * 162.97466 * 0.125;
  if (a < 0) a += 128;
  const double radius = std::sqrt(static_cast<double>((red - y) * (red - y) + (blue - y) * (blue - y)));
  return {static_cast<int>(a + 0.5) & 127, static_cast<int>(radius * 0.25 + 0.05) & 63};
}

// One saturated colour per hue bin, found on a ring around mid grey.
std::vector<std::array<BYTE, 3>> ColourPerHueBin() {
  std::vector<std::array<BYTE, 3>> found(128);
  std::vector<bool> have(128, false);
  for (int step = 0; step < 4096; ++step) {
    const double t = 2 * M_PI * step / 4096;
    const int r = static_cast<int>(128 + 90 * std::sin(t)), b = static_cast<int>(128 + 90 * std::cos(t));
    const int g = static_cast<int>(128 - 0.5 * 90 * std::sin(t) - 0.2 * 90 * std::cos(t));
    const auto [hue, sat] = HueOf(b, g, r);
    if (sat > 7 && !have[hue]) found[hue] = {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r)}, have[hue] = true;
  }
  for (int h = 0; h < 128; ++h) EXPECT_TRUE(have[h]) << h;
  return found;
}

}  // namespace

TEST(DecPaletteTreeOptErr, ExactBlackAndWhiteListedInTreeOrder) {
  for (const BgrImage& img : {test::Photo(120, 90), test::Map(120, 90)}) {
    for (int colors : {3, 256}) {
      CDecPaletteTreeOptErr builder;
      const auto pal = test::Reduce(builder, img, colors);
      ASSERT_EQ(static_cast<int>(pal.size()), colors);
      int black = 0, white = 0;
      for (const RGBQUAD& e : pal) black += Is(e, 0, 0, 0), white += Is(e, 255, 255, 255);
      EXPECT_GE(black, 1);
      EXPECT_GE(white, 1);
      std::vector<BYTE> triples(3 * 256);
      ASSERT_EQ(builder.GetPaletteTriples(triples.data()), colors);
      for (int i = 0; i < colors; ++i) EXPECT_TRUE(Is(pal[i], triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]));
      if (colors != 256) continue;
      // At full size the two forced extremes cost little against the plain median cut.
      CDecPaletteTree plain;
      ASSERT_FALSE(test::Reduce(plain, img, colors).empty());
      EXPECT_GT(test::Psnr(img, test::MapThrough(builder, img)), test::Psnr(img, test::MapThrough(plain, img)) - 3);
    }
  }
}

// The table holds the output position of the entry that the tree and the neighbour lists choose.
class OpenOptErr : public test::OpenTree<CDecPaletteTreeOptErr> {
 public:
  using CDecPaletteTreeOptErr::OutputPosition;
};

TEST(DecPaletteTreeOptErr, EveryCellCarriesThePositionOfItsChoice) {
  const BgrImage img = test::Photo(160, 120, 5);
  for (int colors : {9, 256}) {
    OpenOptErr builder;
    ASSERT_TRUE(builder.Init(img.height, img.width, img.Stride(), colors));
    for (int y = 0; y < img.height; ++y) ASSERT_TRUE(builder.AddLines(img.Row(y), 1));
    ASSERT_EQ(builder.ComputePalette(), colors);
    EXPECT_EQ(builder.NeighbourCount(0), 8);
    for (int b = 0; b < 256; b += 2)
      for (int g = 0; g < 256; g += 10)
        for (int r = 0; r < 256; r += 2)
          ASSERT_EQ(builder.TableAt(b, g, r), static_cast<uint32_t>(builder.OutputPosition(builder.DirectIndex(b, g, r))));
  }
}

TEST(DecPaletteTreeOptErr, OneColourEndsBlack) {
  CDecPaletteTreeOptErr builder;
  const auto pal = test::Reduce(builder, test::Solid(3, 3, 90, 60, 30), 5);
  ASSERT_EQ(pal.size(), 5u);
  EXPECT_TRUE(Is(pal[0], 0, 0, 0));
  for (size_t i = 1; i < pal.size(); ++i) EXPECT_TRUE(Is(pal[i], 255, 255, 255));
}

TEST(DecPaletteTreeHMed, GreyShareSetsTheGreyRamp) {
  // 10 % mid greys among saturated colours at 64 colours: three grey entries, 0, 127 and 255.
  BgrImage img;
  Append(img, 1000, 128, 128, 128);
  const auto hues = ColourPerHueBin();
  for (int i = 0; i < 9000; ++i) {
    const auto& c = hues[(i * 7) % 128];
    img.pixels.insert(img.pixels.end(), {c[0], c[1], c[2]});
  }
  img = Rows(img, 100);
  CDecPaletteTreeHMed builder;
  const auto pal = test::Reduce(builder, img, 64);
  ASSERT_EQ(pal.size(), 64u);
  EXPECT_TRUE(Is(pal[0], 0, 0, 0));
  EXPECT_TRUE(Is(pal[1], 127, 127, 127));
  EXPECT_TRUE(Is(pal[2], 255, 255, 255));
  EXPECT_FALSE(pal[3].rgbBlue == pal[3].rgbGreen && pal[3].rgbGreen == pal[3].rgbRed);
  const auto mapper = builder.CreateConvertIndex();
  ASSERT_NE(mapper, nullptr);
  EXPECT_EQ(mapper->Map(128, 128, 128), 1);
}

TEST(DecPaletteTreeHMed, GreyOnlyImagesKeepEveryIndexInsideThePalette) {
  // (Y, hue, chroma) = (254, 254, 254) from the empty root box, as red, green, blue.
  const RGBQUAD emptyBox{255, 213, 242, 0};
  struct Case {
    int colors;
    BgrImage img;
    int greys;
  } cases[] = {
      {256, test::Solid(64, 64, 100, 100, 100), 255},
      {64, test::Solid(8, 8, 30, 30, 30), 63},
      {3, test::Solid(8, 8, 30, 30, 30), 2},
      {16, Rows([] { BgrImage b; Append(b, 8, 0, 0, 0); Append(b, 8, 255, 255, 255); return b; }(), 4), 2},
  };
  for (const Case& c : cases) {
    CDecPaletteTreeHMed builder;
    const auto pal = test::Reduce(builder, c.img, c.colors);
    ASSERT_EQ(static_cast<int>(pal.size()), c.colors);
    EXPECT_TRUE(Is(pal[0], 0, 0, 0));
    EXPECT_TRUE(Is(pal[c.greys - 1], 255, 255, 255));
    EXPECT_TRUE(Is(pal[c.greys], emptyBox.rgbBlue, emptyBox.rgbGreen, emptyBox.rgbRed)) << c.colors;
    int count = 0;
    auto table = builder.CopyIndexTable(&count);
    ASSERT_EQ(count, 128 * 128 * 128);
    const auto [lowest, highest] = std::minmax_element(table.get(), table.get() + count);
    EXPECT_GE(*lowest, 0);
    EXPECT_LT(*highest, c.colors);
  }
}

TEST(DecPaletteTreeHue, ColourCountAndFixedBlackWhite) {
  CDecPaletteTreeHue builder;
  EXPECT_FALSE(builder.Init(1, 1, 3, 9));
  EXPECT_FALSE(builder.Init(1, 1, 3, 2));
  const BgrImage img = test::Map(90, 60);
  const auto pal = test::Reduce(builder, img, 8);
  ASSERT_EQ(pal.size(), 8u);
  EXPECT_TRUE(Is(pal[0], 0, 0, 0));
  EXPECT_TRUE(Is(pal[1], 255, 255, 255));
}

TEST(DecPaletteTreeHue, UnsaturatedImageMapsByLightness) {
  const BgrImage img = test::Solid(16, 16, 120, 122, 121);
  CDecPaletteTreeHue builder;
  const auto pal = test::Reduce(builder, img, 5);
  ASSERT_EQ(pal.size(), 5u);
  EXPECT_TRUE(Is(pal[0], 0, 0, 0));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(Is(pal[i], 255, 255, 255));
  const auto mapper = builder.CreateConvertIndex();
  ASSERT_NE(mapper, nullptr);
  EXPECT_EQ(mapper->Map(255, 255, 100), 1);  // saturated, but no group took its hue
  EXPECT_EQ(mapper->Map(200, 10, 10), 0);
  EXPECT_EQ(mapper->Map(100, 100, 100), 0);
  EXPECT_EQ(mapper->Map(140, 140, 140), 1);
}

TEST(DecPaletteTreeHue, DominantHuesGetTheirEntries) {
  // Three inks on white paper.
  BgrImage img;
  Append(img, 5000, 250, 250, 250);
  Append(img, 3000, 40, 40, 210);   // red
  Append(img, 2000, 50, 170, 40);   // green
  Append(img, 1500, 200, 90, 30);   // blue
  img = Rows(img, 100);
  CDecPaletteTreeHue builder;
  const auto pal = test::Reduce(builder, img, 5);
  const auto mapper = builder.CreateConvertIndex();
  ASSERT_NE(mapper, nullptr);
  std::set<int> inks;
  for (auto [r, g, b] : {std::array{210, 40, 40}, {40, 170, 50}, {30, 90, 200}}) {
    const int i = mapper->Map(r, g, b);
    inks.insert(i);
    EXPECT_GE(i, 2);
    const RGBQUAD& e = pal[i];
    EXPECT_LT(std::abs(e.rgbRed - r) + std::abs(e.rgbGreen - g) + std::abs(e.rgbBlue - b), 120) << r << "," << g << "," << b;
  }
  EXPECT_EQ(inks.size(), 2u + 0u + (pal.size() > 4 ? 1u : 0u));
  EXPECT_EQ(mapper->Map(250, 250, 250), 1);
}

TEST(DecPaletteTreeHue, RaggedHueHistogramStopsAtSixtyFourGroups) {
  // Every hue bin filled, peaks on every even bin and valleys that never drop to the threshold:
  // the scan would find a group every two bins around the doubled circle.
  const auto hues = ColourPerHueBin();
  BgrImage img;
  for (int h = 0; h < 128; ++h) Append(img, h == 0 ? 1000 : (h % 2 == 0 ? 2000 : 1100), hues[h][0], hues[h][1], hues[h][2]);
  img = Rows(img, 200);
  CDecPaletteTreeHue builder;
  const auto pal = test::Reduce(builder, img, 8);
  ASSERT_EQ(pal.size(), 8u);
  EXPECT_TRUE(Is(pal[0], 0, 0, 0));
  EXPECT_TRUE(Is(pal[1], 255, 255, 255));
  for (int i = 2; i < 8; ++i) EXPECT_FALSE(Is(pal[i], 255, 255, 255)) << i;
}

TEST(DecPaletteTreeHue, SmallGroupKeepsItsColourUnderTheCountShift) {
  // One hue taken by more than 2^23 pixels, so that every count is halved, and a small group of
  // another hue whose pixels each have a lightness bin of their own, which the halving empties.
  constexpr int kWidth = 8192;
  ASSERT_EQ(HueOf(96, 134, 128).first, 64);
  std::vector<BYTE> big, mixed;
  for (int i = 0; i < kWidth; ++i) big.insert(big.end(), {96, 134, 128});
  std::set<int> lightness;
  for (int red = 7; red <= 223; ++red) {
    for (int g = red - 9; g <= red - 5; ++g) {
      const int y = (59 * g + 30 * red + 11 * (red + 32) + 50) / 100;
      if (HueOf(red + 32, g, red).first != 0 || lightness.count(y >> 2) != 0) continue;
      lightness.insert(y >> 2);
      mixed.insert(mixed.end(), {static_cast<BYTE>(red + 32), static_cast<BYTE>(g), static_cast<BYTE>(red)});
      break;
    }
  }
  ASSERT_GT(lightness.size(), 50u);
  mixed.insert(mixed.end(), big.begin(), big.begin() + (3 * kWidth - static_cast<int>(mixed.size())));

  CDecPaletteTreeHue builder;
  ASSERT_TRUE(builder.Init(1025, kWidth, 0, 4));  // stride 0: the same row again
  ASSERT_TRUE(builder.AddLines(mixed.data(), 1));
  ASSERT_TRUE(builder.AddLines(big.data(), 1024));
  ASSERT_TRUE(builder.Build(true));
  std::vector<RGBQUAD> pal(4);
  ASSERT_EQ(builder.GetPalette(pal.data()), 4);
  // Hue bin 0 lies toward blue: blue about 32 above red, green a little below red.
  bool found = false;
  for (int i = 2; i < 4; ++i) {
    const int d = pal[i].rgbBlue - pal[i].rgbRed;
    found = found || (d > 20 && d < 45 && pal[i].rgbRed > 60 && pal[i].rgbRed < 180);
  }
  EXPECT_TRUE(found) << "the small group's entry lost its colour";
}

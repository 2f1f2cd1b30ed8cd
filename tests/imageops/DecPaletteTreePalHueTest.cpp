/*
 * Checks the colour mapper that is made from a palette supplied by the caller. Most tests go
 * through Build(), which hands the palette to a builder, builds, reads the palette kind and takes
 * the mapper, in that order. The kind shows which mapping method was chosen for that palette
 * shape, and Map(red, green, blue) is then compared with a closed formula, a known index or a
 * brute-force search over the palette.
 */
#include "imageops/DecPaletteTreePalHue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace imgops;

namespace {

// Arguments follow the field order of RGBQUAD, blue first, while Map() takes red first; swapping
// the two orders still compiles.
RGBQUAD Bgr(int blue, int green, int red) {
  return RGBQUAD{static_cast<BYTE>(blue), static_cast<BYTE>(green), static_cast<BYTE>(red), 0};
}

struct Built {
  int kind = 0;
  std::unique_ptr<CConvertIndex> mapper;
};

// A refused palette or a failed build returns the default kind 0 and a null mapper, so callers
// assert the mapper before using it. The builder is local and is destroyed on return, so the
// mapper has to work without it.
Built Build(const std::vector<RGBQUAD>& palette) {
  CDecPaletteTreePalHue builder;
  Built b;
  if (!builder.BeginWithPalette(10, 10, 30, static_cast<int>(palette.size()), palette.data())) return b;
  if (!builder.Build(true)) return b;
  b.kind = builder.PaletteKind();
  b.mapper = builder.CreateConvertIndex();
  // Room for 256 entries, the largest palette accepted. The palette must come back with the same
  // count and in the same order, because the tests read Map() results as indexes into their own
  // array; only green is compared.
  std::vector<RGBQUAD> back(256);
  EXPECT_EQ(builder.GetPalette(back.data()), static_cast<int>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(back[i].rgbGreen, palette[i].rgbGreen);
  return b;
}

std::vector<RGBQUAD> Cube() {
  std::vector<RGBQUAD> pal;
  // The index is 36 * blue + 6 * green + red in steps of 51. Entry 78 has blue 78 / 36 = 2, green
  // 13 % 6 = 1 and red 78 % 6 = 0, which is blue 102, green 51, red 0.
  for (int i = 0; i < 216; ++i) pal.push_back(Bgr(51 * (i / 36), 51 * ((i / 6) % 6), 51 * (i % 6)));
  return pal;
}

int64_t Dist(const RGBQUAD& e, int red, int green, int blue) {
  const int64_t db = e.rgbBlue - blue, dg = e.rgbGreen - green, dr = e.rgbRed - red;
  return db * db + dg * dg + dr * dr;
}

}  // namespace

// The array holds 300 entries so that the refused count of 257 still describes memory that exists.
// Three is the smallest count accepted.
TEST(DecPaletteTreePalHue, RefusesBadColourCounts) {
  const std::vector<RGBQUAD> pal(300, Bgr(1, 2, 3));
  CDecPaletteTreePalHue builder;
  EXPECT_FALSE(builder.BeginWithPalette(1, 1, 3, 2, pal.data()));
  EXPECT_FALSE(builder.BeginWithPalette(1, 1, 3, 257, pal.data()));
  EXPECT_FALSE(builder.BeginWithPalette(1, 1, 3, 16, nullptr));
  EXPECT_TRUE(builder.BeginWithPalette(1, 1, 3, 3, pal.data()));
}

// The result is an angle in 256 steps to the turn, with the first argument as the sine side: (10,
// 10) is 45 degrees, or 32, and (-3, 0) is 270 degrees, or 192. (0, 0) has no angle and gives 0.
// (255, 1) lies just short of a quarter turn and rounds to 64.
TEST(DecPaletteTreePalHue, IntegerArctangent) {
  CDecPaletteTreePalHue builder;
  for (auto [a, b, want] : {std::array{10, 10, 32}, {0, -5, 128}, {-3, 0, 192}, {0, 0, 0}, {5, 0, 64}, {0, 7, 0},
                            {-10, 10, 224}, {10, -10, 96}, {-10, -10, 160}, {255, 1, 64}, {1, 255, 0}}) {
    EXPECT_EQ(builder.IntegerAtan(a, b), want) << a << "," << b;
  }
}

// Entry v is the grey v, so the expected index is the luminance itself. The weights add up to 256
// and the 128 rounds: (200, 10, 90) gives 19558 >> 8 = 76.
TEST(DecPaletteTreePalHue, GreyLevelsMapByLuminance) {
  std::vector<RGBQUAD> pal;
  for (int v = 0; v < 256; ++v) pal.push_back(Bgr(v, v, v));
  const Built b = Build(pal);
  EXPECT_EQ(b.kind, 4);
  ASSERT_NE(b.mapper, nullptr);
  for (auto [r, g, bl] : {std::array{0, 0, 0}, {255, 255, 255}, {200, 10, 90}, {13, 250, 0}, {128, 128, 129}})
    EXPECT_EQ(b.mapper->Map(r, g, bl), (77 * r + 151 * g + 28 * bl + 128) >> 8);
}

TEST(DecPaletteTreePalHue, PureCubeAndCubeWithOthers) {
  const Built pure = Build(Cube());
  EXPECT_EQ(pure.kind, 2);
  ASSERT_NE(pure.mapper, nullptr);
  EXPECT_EQ(pure.mapper->Map(0, 51, 102), 78);  // red, green, blue
  // Channels round to the nearest step of 51, with the border at 25.5: red 26 goes up to step 1,
  // green 25 down to 0 and blue 230 up to 5.
  EXPECT_EQ(pure.mapper->Map(26, 25, 230), 5 * 36 + 1);

  std::vector<RGBQUAD> pal = Cube();
  // Blue here is a multiple of 5 from 20 to 215 and so never a multiple of 51. No added entry
  // equals a cube colour, and each must be found at its own index after the 216.
  for (int i = 0; i < 40; ++i) pal.push_back(Bgr(20 + 5 * i, 230 - 4 * i, 9 + 3 * i));
  const Built mixed = Build(pal);
  EXPECT_EQ(mixed.kind, 3);
  ASSERT_NE(mixed.mapper, nullptr);
  EXPECT_EQ(mixed.mapper->Map(153, 204, 51), 36 * 1 + 6 * 4 + 3);
  for (int i = 0; i < 40; ++i) {
    const RGBQUAD& e = pal[216 + i];
    EXPECT_EQ(mixed.mapper->Map(e.rgbRed, e.rgbGreen, e.rgbBlue), 216 + i);
  }
}

TEST(DecPaletteTreePalHue, SmallPaletteRule) {
  // Six hues, black and a dark grey: two entries of low chroma, so dark near-greys go by luminance.
  std::vector<RGBQUAD> pal = {Bgr(0, 0, 220),   Bgr(0, 200, 0),   Bgr(220, 0, 0),  Bgr(0, 200, 200),
                              Bgr(200, 0, 200), Bgr(200, 200, 0), Bgr(0, 0, 0),    Bgr(60, 60, 60)};
  Built b = Build(pal);
  EXPECT_EQ(b.kind, 1);
  ASSERT_NE(b.mapper, nullptr);
  // The luminance is 41, which is nearer to the grey 60 than to black; the next pixel has
  // luminance 11 and goes to black.
  EXPECT_EQ(b.mapper->Map(40, 42, 41), 7);
  EXPECT_EQ(b.mapper->Map(10, 12, 8), 6);
  EXPECT_EQ(b.mapper->Map(230, 10, 10), 0);

  // With black the only entry of low chroma, the same pixel goes by luminance and hue.
  pal[7] = Bgr(20, 40, 160);
  b = Build(pal);
  ASSERT_NE(b.mapper, nullptr);
  CDecPaletteTreePalHue atan;
  const int r = 40, g = 42, bl = 40;  // the cell's sample colour
  const int y = (28 * bl + 151 * g + 77 * r + 128) >> 8, hue = atan.IntegerAtan(r - y, bl - y);
  int want = -1, best = INT32_MAX;
  for (int i = 0; i < 8; ++i) {
    const RGBQUAD& e = pal[i];
    const int ey = (151 * e.rgbGreen + 77 * e.rgbRed + 28 * e.rgbBlue + 128) >> 8;
    const int eh = atan.IntegerAtan(e.rgbRed - ey, e.rgbBlue - ey);
    // The hue term counts double and is a plain difference that does not wrap at 256, so hues 250
    // and 5 are 245 apart. The strict comparison below keeps the lower index on a tie.
    const int d = (ey - y) * (ey - y) + 2 * (eh - hue) * (eh - hue);
    if (d < best) want = i, best = d;
  }
  EXPECT_EQ(b.mapper->Map(40, 42, 41), want);
}

// The palette is constant in blue, green or red in turn, and the kind must be 8 for all three. The
// search leaves the fixed channel out, so a pixel's value there must not affect the result even
// when it is far from 0.
TEST(DecPaletteTreePalHue, OneFixedChannelUsesThePlane) {
  for (int fixed = 0; fixed < 3; ++fixed) {
    std::vector<RGBQUAD> pal;
    for (int i = 0; i < 64; ++i) {
      int c[3];
      c[fixed] = 0;
      // The multipliers are odd, so over 64 steps neither channel repeats a value and the palette
      // holds no duplicates.
      c[(fixed + 1) % 3] = (i * 37 + 11) % 256;
      c[(fixed + 2) % 3] = (i * 91 + 13) % 256;
      pal.push_back(Bgr(c[0], c[1], c[2]));
    }
    const Built b = Build(pal);
    EXPECT_EQ(b.kind, 8) << fixed;
    ASSERT_NE(b.mapper, nullptr);
    for (auto [r, g, bl] : {std::array{200, 30, 100}, {0, 0, 0}, {255, 255, 255}, {17, 190, 66}}) {
      const int colour[3] = {bl, g, r};
      int want = -1;
      int64_t best = INT64_MAX;
      for (int i = 0; i < 64; ++i) {
        const int e[3] = {pal[i].rgbBlue, pal[i].rgbGreen, pal[i].rgbRed};
        int64_t d = 0;
        for (int ch = 0; ch < 3; ++ch)
          if (ch != fixed) d += int64_t{e[ch] - colour[ch]} * (e[ch] - colour[ch]);
        if (d < best) want = i, best = d;
      }
      EXPECT_EQ(b.mapper->Map(r, g, bl), want) << fixed;
    }
  }
}

TEST(DecPaletteTreePalHue, TwoFixedChannelsAndTwoGroups) {
  std::vector<RGBQUAD> line;
  for (int i = 0; i < 32; ++i) line.push_back(Bgr(0, 0, 8 * i));
  const Built one = Build(line);
  EXPECT_EQ(one.kind, 6);
  ASSERT_NE(one.mapper, nullptr);
  // Only red varies, in steps of 8, so green and blue are ignored and 200 / 8 gives entry 25.
  EXPECT_EQ(one.mapper->Map(200, 100, 50), 25);
  EXPECT_EQ(one.mapper->Map(3, 250, 250), 0);

  std::vector<RGBQUAD> two;
  for (int i = 0; i < 30; ++i) two.push_back(Bgr(8 + 8 * i, 250 - 8 * i, 0));  // red 0
  for (int i = 0; i < 30; ++i) two.push_back(Bgr(0, 0, 16 + 8 * i));          // only red
  const Built groups = Build(two);
  EXPECT_EQ(groups.kind, 10);
  ASSERT_NE(groups.mapper, nullptr);
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(groups.mapper->Map(two[i].rgbRed, two[i].rgbGreen, two[i].rgbBlue), i) << i;
}

// The mapper may miss the nearest entry, so the test asks for more than 80 percent exact hits over
// 29 * 23 * 20 = 13340 samples. A different entry at the same distance counts as exact.
TEST(DecPaletteTreePalHue, GeneralPaletteMapsNearAndIgnoresDuplicates) {
  std::vector<RGBQUAD> pal;
  uint32_t state = 7;
  for (int i = 0; i < 200; ++i) {
    // Unsigned arithmetic wraps at 32 bits, and the fixed start value gives the same palette on
    // every run.
    state = state * 1664525u + 1013904223u;
    pal.push_back(Bgr(state >> 24, (state >> 16) & 255, (state >> 8) & 255));
  }
  for (int i = 0; i < 20; ++i) pal.push_back(pal[3 * i]);  // duplicates at the end
  const Built b = Build(pal);
  EXPECT_EQ(b.kind, 1);
  ASSERT_NE(b.mapper, nullptr);
  int exact = 0, total = 0;
  for (int r = 1; r < 256; r += 9) {
    for (int g = 3; g < 256; g += 11) {
      for (int bl = 5; bl < 256; bl += 13) {
        const int i = b.mapper->Map(r, g, bl);
        ASSERT_GE(i, 0);
        ASSERT_LT(i, 200) << "a duplicate was returned";
        int64_t best = INT64_MAX;
        // Searching the first 200 entries is enough, since the 20 copies add no new colour.
        for (int j = 0; j < 200; ++j) best = std::min(best, Dist(pal[j], r, g, bl));
        exact += Dist(pal[i], r, g, bl) == best;
        ++total;
      }
    }
  }
  EXPECT_GT(exact, total * 8 / 10);
}

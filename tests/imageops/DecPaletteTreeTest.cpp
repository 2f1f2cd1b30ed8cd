/*
 * Checks the builder that derives a palette from image pixels. A builder goes through Init, then
 * AddLines for the rows, then the build; only after that can the palette be read and a mapper
 * created. Several tests leave these steps to the shared helpers, while OpenTree reaches inner
 * functions so that the lookup table and the colour snapping can be checked directly.
 */
#include "imageops/DecPaletteTree.h"

#include <gtest/gtest.h>

#include "tests/imageops/PaletteTestUtil.h"

using namespace imgops;
using imgops::test::BgrImage;

namespace {

using OpenTree = test::OpenTree<CDecPaletteTree>;

// Takes blue first, like the pixel bytes, and leaves rgbReserved unchecked.
void ExpectEntry(const RGBQUAD& e, int blue, int green, int red) {
  EXPECT_EQ(e.rgbBlue, blue);
  EXPECT_EQ(e.rgbGreen, green);
  EXPECT_EQ(e.rgbRed, red);
}

}  // namespace

TEST(DecPaletteTree, InitAcceptsThreeToTwoHundredFiftySixColours) {
  for (auto [colors, ok] : {std::pair{2, false}, {3, true}, {256, true}, {257, false}, {-1, false}}) {
    CDecPaletteTree builder;
    EXPECT_EQ(builder.Init(1, 1, 3, colors), ok) << colors;
  }
}

TEST(DecPaletteTree, OneColourGivesItsEvenValuesAndWhiteRest) {
  // (red, green, blue) 101, 50, 33 halves into bins and comes back as 100, 50, 32.
  CDecPaletteTree builder;
  // Init takes height before width, then the bytes per row (3 * 5 = 15) and the colour count,
  // whereas Solid takes width first.
  ASSERT_TRUE(builder.Init(4, 5, 15, 16));
  // Before the build there is no palette, and the result is -1. After it, a null buffer is allowed
  // and returns just the count, as checked below.
  EXPECT_EQ(builder.GetPaletteTriples(nullptr), -1);
  ASSERT_TRUE(test::AddAndBuild(builder, test::Solid(5, 4, 33, 50, 101)));
  std::vector<RGBQUAD> pal(16);
  ASSERT_EQ(builder.GetPalette(pal.data()), 16);
  ExpectEntry(pal[0], 32, 50, 100);
  for (size_t i = 1; i < pal.size(); ++i) ExpectEntry(pal[i], 255, 255, 255);
  EXPECT_EQ(builder.GetPalette(nullptr), 16);
  const auto mapper = builder.CreateConvertIndex();
  ASSERT_NE(mapper, nullptr);
  for (int v : {0, 77, 255}) EXPECT_EQ(mapper->Map(v, 255 - v, v / 2), 0);
  EXPECT_EQ(mapper->Map(101, 50, 33), 0);
}

// 255 halves into bin 127 and would come back as 254, so white survives only through the snap at
// the bright end.
TEST(DecPaletteTree, WhiteImageStaysWhite) {
  CDecPaletteTree builder;
  ExpectEntry(test::Reduce(builder, test::Solid(2, 2, 255, 255, 255), 3).at(0), 255, 255, 255);
}

// Two colours fill two of the three entries and the rest is white, so white occurs twice; the
// mapper must return the first, index 1. Grey 128 is 127 from white and 128 from black in every
// channel, so it goes to white.
TEST(DecPaletteTree, BlackAndWhitePixelAtThreeColours) {
  BgrImage img{2, 1, {0, 0, 0, 255, 255, 255}};
  CDecPaletteTree builder;
  const auto pal = test::Reduce(builder, img, 3);
  ASSERT_EQ(pal.size(), 3u);
  ExpectEntry(pal[0], 0, 0, 0);
  ExpectEntry(pal[1], 255, 255, 255);  // the mean 254 snaps to white
  ExpectEntry(pal[2], 255, 255, 255);
  const auto mapper = builder.CreateConvertIndex();
  ASSERT_NE(mapper, nullptr);
  EXPECT_EQ(mapper->Map(0, 0, 0), 0);
  EXPECT_EQ(mapper->Map(255, 255, 255), 1);
  EXPECT_EQ(mapper->Map(128, 128, 128), 1);
  EXPECT_EQ(mapper->Map(0, 0, 200), 0);  // white's side of the split, but nearer to black
}

// Cases are blue, green, red. Three close channels all take their mean, and two close ones share
// theirs while the third stays: 100 and 104 become 102 beside 180. Values near the ends go to 0 or
// 255, and channels 60 apart are left alone.
TEST(DecPaletteTree, LeafMeansSnapAndDrawTowardGrey) {
  struct Case {
    int in[3], out[3];
  } cases[] = {
      {{120, 122, 121}, {121, 121, 121}},
      {{100, 104, 180}, {102, 102, 180}},
      {{2, 128, 253}, {0, 128, 255}},
      {{10, 200, 14}, {12, 200, 12}},  // blue-red is the closest pair
      {{60, 120, 180}, {60, 120, 180}},
  };
  for (const Case& c : cases) {
    int b = c.in[0], g = c.in[1], r = c.in[2];
    // The three variables are changed in place.
    OpenTree::SnapLeafColour(b, g, r);
    EXPECT_EQ(b, c.out[0]);
    EXPECT_EQ(g, c.out[1]);
    EXPECT_EQ(r, c.out[2]);
  }
}

TEST(DecPaletteTree, TriplesAndPaletteAgreeAfterBuild) {
  const BgrImage img = test::Photo(64, 48);
  CDecPaletteTree builder;
  ASSERT_FALSE(test::Reduce(builder, img, 40).empty());
  std::vector<BYTE> triples(3 * 256);
  ASSERT_EQ(builder.GetPaletteTriples(triples.data()), 40);
  std::vector<RGBQUAD> pal(256);
  ASSERT_EQ(builder.GetPalette(pal.data()), 40);
  for (int i = 0; i < 40; ++i) {
    ExpectEntry(pal[i], triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]);
    EXPECT_EQ(pal[i].rgbReserved, 0);
  }
}

// The table filled in advance must give the same index as the direct computation for the same
// colour. Both palettes have more entries than the limit of 16 neighbours, the second by just one,
// so the neighbour list is shorter than the palette in both runs.
TEST(DecPaletteTree, EveryCellCarriesItsLeafsNearestNeighbour) {
  for (const auto& [img, colors] : {std::pair{test::Photo(160, 120), 256}, {test::Map(160, 120), 17}}) {
    {
      OpenTree builder;
      ASSERT_TRUE(builder.Init(img.height, img.width, img.Stride(), colors));
      for (int y = 0; y < img.height; ++y) ASSERT_TRUE(builder.AddLines(img.Row(y), 1));
      ASSERT_EQ(builder.ComputePalette(), colors);
      EXPECT_EQ(builder.NeighbourCount(0), std::min(16, colors));
      // Bins are two levels wide, so steps of 2 visit every blue and red bin once; green takes
      // every third bin to keep the run short.
      for (int b = 0; b < 256; b += 2)
        for (int g = 0; g < 256; g += 6)
          for (int r = 0; r < 256; r += 2)
            ASSERT_EQ(builder.TableAt(b, g, r), static_cast<uint32_t>(builder.DirectIndex(b, g, r)))
                << colors << " colours at " << b << "," << g << "," << r;
    }
  }
}

// Without Init the calls must fail through their return values: null, false or -1. The mapper is
// then taken out of the inner scope and used after both builder and image are gone.
TEST(DecPaletteTree, MapperOutlivesBuilderAndFailsWithoutInit) {
  CDecPaletteTree idle;
  EXPECT_EQ(idle.CreateConvertIndex(), nullptr);
  EXPECT_FALSE(idle.AddLines(nullptr, 0));
  EXPECT_FALSE(idle.Build(true));
  EXPECT_EQ(idle.GetPalette(nullptr), -1);

  std::unique_ptr<CConvertIndex> mapper;
  {
    const BgrImage img = test::Map(50, 40);
    CDecPaletteTree builder;
    ASSERT_FALSE(test::Reduce(builder, img, 8).empty());
    mapper = builder.CreateConvertIndex();
    EXPECT_FALSE(builder.AddLines(img.Row(0), 1));  // the histogram is a table now
  }
  ASSERT_NE(mapper, nullptr);
  const int i = mapper->Map(200, 40, 40);
  EXPECT_GE(i, 0);
  EXPECT_LT(i, 8);
}

// The 24-bit and the palette colour images: values and colours, the negative held in the pixels,
// raster modes under it, shrinking by grey weight, reduction to a palette and back, the palette
// kernels and the resizes through 24-bit copies, and the peers' answers for the same pixels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "filters/include/imgfilter.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/NotSupportedException.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/image/Raster.h"
#include "tests/image/ReductionEngines.h"
#include "tests/image/TestImages.h"

using namespace img;
using namespace flt::test;

namespace fs = std::filesystem;

namespace {

// Pixel values are written as 0xRRGGBB. A COLORREF has red and blue the other way round, so the
// two must not be mixed.
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

// Builds an image without a palette from 0xRRGGBB values and ends the write access, so tests start
// with a closed image. The checks are EXPECT because a function that returns a value cannot use
// ASSERT.
std::unique_ptr<CDib24Bpp> Colour(const Raster& r, int mirrored = 0, int reductionMode = 0, int perTileCache = 0) {
  auto dib = std::make_unique<CDib24Bpp>();
  EXPECT_EQ(dib->Create(r.w, r.h, nullptr, 0, 0, mirrored, reductionMode, perTileCache, 0), 1);
  WriteRaster(*dib, r, 0, 64, r.h);
  dib->EndAccess(1);
  return dib;
}

// The palette must have 256 entries. The images are created with reduction mode 1, and the raster
// holds indices, not colours.
std::unique_ptr<CDib256Color> Palette(const Raster& r, const RGBQUAD* palette) {
  auto dib = std::make_unique<CDib256Color>();
  EXPECT_EQ(dib->Create(r.w, r.h, palette, 0, 0, 0, 1, 0, 0), 1);
  WriteRaster(*dib, r, 0, 64, r.h);
  dib->EndAccess(1);
  return dib;
}

Raster Flat(int w, int h, uint32_t value) {
  Raster r(w, h, 24);
  std::fill(r.px.begin(), r.px.end(), value);
  return r;
}

// 16 colours spread over the cube, entry i at red 16 i, green 255 - 16 i, blue (i * 37) & 255; the
// header always holds 256 entries, so the last one repeats (a search finds the first of equals).
std::array<RGBQUAD, 256> Sixteen() {
  std::array<RGBQUAD, 256> p{};
  for (int i = 0; i < 256; ++i) {
    const int k = std::min(i, 15);
    // RGBQUAD lists blue first. Blue wraps at 256: entry 9 has 333 - 256 = 77, with green 111 and
    // red 144.
    p[i] = RGBQUAD{BYTE(k * 37), BYTE(255 - 16 * k), BYTE(16 * k), 0};
  }
  return p;
}

// Brings a palette entry into the 0xRRGGBB order of a 24-bit raster, so that the two can be
// compared directly.
uint32_t Value(const RGBQUAD& q) { return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue; }

// ---- values, colours and the negative -----------------------------------------------------------

TEST(Dib24Bpp, ValuesAndColours) {
  auto dib = Colour(Flat(4, 4, 0));
  EXPECT_EQ(dib->GetKindCode(), 4);
  EXPECT_EQ(dib->GetCapabilities(0), 0x317FFu);
  EXPECT_EQ(dib->GetCapabilities(1), 0x3FFFu);
  EXPECT_EQ(dib->GetBitCount(), 24);
  EXPECT_EQ(dib->GetForeValue(), 0);
  EXPECT_EQ(dib->GetBackValue(), 0xFFFFFF);
  // Red 1, green 2, blue 3: bytes 3, 2, 1 in memory, the value 0x010203.
  EXPECT_EQ(dib->ValueToColor(0x010203), RGB(1, 2, 3));
  dib->SetForeColor(RGB(1, 2, 3));
  EXPECT_EQ(dib->GetForeValue(), 0x010203);
  EXPECT_EQ(dib->GetForeColor(), RGB(1, 2, 3));
  dib->SetBackColor(RGB(200, 0, 50));
  // Red 200 is 0xC8 and blue 50 is 0x32, with red in the high byte of the value.
  EXPECT_EQ(dib->GetBackValue(), 0xC80032);
  EXPECT_EQ(dib->ColorToValue(RGB(200, 0, 50)), 0xC80032);

  // Under the invert flag the background reads back as given, the foreground as stored.
  dib->ToggleNegative();
  dib->SetBackValue(kBlue);
  EXPECT_EQ(dib->GetBackValue(), int(kBlue));
  dib->SetForeValue(kBlue);
  // The value read is the complement of the one set: 0xFFFFFF - 0x0000FF = 0xFFFF00.
  EXPECT_EQ(dib->GetForeValue(), 0xFFFF00);
}

TEST(Dib24Bpp, ToggleNegativeTwiceRestoresCachesFlagsAndMode) {
  // Created unmirrored, with reduction mode 2 and a cache for each tile.
  auto dib = Colour(Pattern(600, 40, 24, 3), 0, 2, 1);
  const Raster shown = ReadRaster(*dib, 24, 0, 0, 16);
  EXPECT_TRUE(dib->GetNegativeTileBitmaps().empty());
  // The return value is the state before the call, so the first toggle answers 0 and the second 1.
  EXPECT_EQ(dib->ToggleNegative(), 0);
  EXPECT_EQ(dib->IsNegative(), 1);
  // Modes 2 and 3 choose by brightness, which the inversion reverses, so they trade places and
  // come back with the second toggle.
  EXPECT_EQ(dib->GetReductionMode(), 3);
  // The caches of the state left are kept for its return.
  EXPECT_EQ(dib->GetNegativeTileBitmaps().size(), 2u);
  // Unlike the grey image, where the palette carries the negative, this one returns inverted
  // pixels when read.
  EXPECT_TRUE(SameRaster(Inverted(shown), ReadRaster(*dib, 24, 0, 0, 16)));
  EXPECT_EQ(dib->ToggleNegative(), 1);
  EXPECT_EQ(dib->IsNegative(), 0);
  EXPECT_EQ(dib->GetReductionMode(), 2);
  EXPECT_TRUE(dib->GetNegativeTileBitmaps().empty());
  EXPECT_TRUE(SameRaster(shown, ReadRaster(*dib, 24, 0, 0, 16)));
}

TEST(Dib24Bpp, CopiesKeepPixelsValuesAndState) {
  const Raster src = Pattern(530, 20, 24, 5);
  auto dib = Colour(src);
  // Set before the toggle, so the copy has to carry over a background value that was given in the
  // other state.
  dib->SetBackValue(0x123456);
  dib->ToggleNegative();
  auto copy = dib->Duplicate(nullptr);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetKindCode(), 4);
  EXPECT_EQ(copy->IsNegative(), 1);
  EXPECT_EQ(copy->GetBackValue(), dib->GetBackValue());
  // The copy must show the inversion exactly once. Copying inverted pixels and also keeping the
  // flag would bring back the source colours.
  EXPECT_TRUE(SameRaster(Inverted(src), ReadRaster(*copy, 24, 0, 0, 8)));
  // A compatible image takes the kind and the colour values of its model, but its size comes from
  // the caller.
  auto compatible = dib->CreateCompatible(10, 10, 0, 0, 0, 0);
  ASSERT_TRUE(compatible);
  EXPECT_EQ(compatible->GetBitCount(), 24);
  EXPECT_EQ(compatible->GetForeValue(), dib->GetForeValue());
}

// ---- resampling ---------------------------------------------------------------------------------

TEST(Dib24Bpp, ShrinkingKeepsByGreyWeight) {
  CDib24Bpp dib;
  ASSERT_EQ(dib.Create(8, 1, nullptr, 0, 0, 0, 0, 0, 0), 1);
  const BYTE blue[3] = {255, 0, 0}, green[3] = {0, 255, 0};
  // The results fit weights of 2 and 9 sixteenths: 255 * 2 / 16 = 31 for blue and 255 * 9 / 16 =
  // 143 for green, both rounded down.
  EXPECT_EQ(CDib24Bpp::GreyKey(blue, 2), 31);
  EXPECT_EQ(CDib24Bpp::GreyKey(green, 2), 143);
  // Two pixels take six bytes, and two more pad the row to a multiple of four.
  const BYTE row[8] = {0, 255, 0, 255, 0, 0};  // green, blue
  struct Case {
    int mode;
    uint32_t want;
  } cases[] = {{2, kBlue}, {3, kGreen}, {1, kGreen}};
  // Mode 2 keeps the darker pixel by grey key, blue with 31 against 143. Mode 3 keeps the lighter,
  // green. Mode 1 ignores the keys and takes the first pixel, which is green too. The kept pixel
  // is copied whole, so no mixed colours arise.
  for (const Case& c : cases) {
    BYTE out[8] = {};
    dib.ResampleLine(out, row, 1, 2, c.mode);
    EXPECT_EQ(uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16, c.want) << c.mode;
  }
}

TEST(Dib24Bpp, InterpolatingKernelsWorkPerChannel) {
  CDib24Bpp dib;
  ASSERT_EQ(dib.Create(8, 1, nullptr, 0, 0, 0, 0, 0, 0), 1);
  // Two pixels 0x10,0x80,0xF0 and 0x30,0x00,0x70, doubled: the middle pixel is their mean.
  const BYTE row[8] = {0x10, 0x80, 0xF0, 0x30, 0x00, 0x70};
  BYTE out[16] = {};
  // Both rows are the same and the weights 128 and 128 add up to 256, so only the horizontal step
  // can change a value.
  dib.ResampleLineBilinear(out, 4, row, row, 2, 128, 128);
  // The mean is taken for each byte: 0x10 and 0x30 give 0x20, 0x80 and 0x00 give 0x40, 0xF0 and
  // 0x70 give 0xB0. The fourth pixel has no right neighbour and repeats the last one.
  const BYTE want[12] = {0x10, 0x80, 0xF0, 0x20, 0x40, 0xB0, 0x30, 0x00, 0x70, 0x30, 0x00, 0x70};
  EXPECT_EQ(0, std::memcmp(out, want, 12));
  const BYTE* rows[4] = {row, row, row, row};
  // Distances of the four rows from the wanted position, in 256ths of a row: the second row is hit
  // exactly. At equal width the kernel must then return the row unchanged.
  const int distances[4] = {256, 0, 256, 512};
  BYTE cubic[16] = {};
  dib.ResampleLineBicubic(cubic, 2, rows, 2, distances, 1);
  EXPECT_EQ(0, std::memcmp(cubic, row, 6));
}

// ---- raster modes under the negative ------------------------------------------------------------

uint32_t Shown(int mode, uint32_t d, uint32_t s) {
  // The expected result in displayed colours, d being the target and s the source. Under the
  // negative the image cannot apply the same operation to inverted pixels, since ~(d & s) equals
  // ~d | ~s.
  switch (mode) {
    case 0: return s;
    case 1: return d & s;
    case 2: return d | s;
    case 3: case 6: return d ^ s;
    // The complement also sets the unused top byte, which the mask clears again. Mode 5 needs no
    // mask because d has that byte at zero.
    case 4: case 8: return (d | ~s) & 0xFFFFFF;
    case 5: case 7: return d & ~s;
    case 9: return (d ^ ~s) & 0xFFFFFF;
    // A mode without an operation leaves the target as it was; the test reaches this with mode 10.
    default: return d;
  }
}

TEST(Dib24Bpp, PasteModesGiveWhatTheUserSeesUnderTheNegative) {
  const Raster base = Pattern(40, 12, 24, 11);
  const Raster patch = Pattern(16, 6, 24, 29);
  for (int negative : {0, 1}) {
    for (int mode = 0; mode <= 10; ++mode) {
      // A new image for each mode and state, because a paste changes its target.
      auto dib = Colour(base);
      if (negative) dib->ToggleNegative();
      // Read after the toggle, so the expectation is built from the colours on display and not
      // from those first written.
      const Raster before = ReadRaster(*dib, 24, 0, 0, 12);
      auto source = Colour(patch);
      ASSERT_EQ(dib->Paste(POINT{7, 3}, *source, nullptr, mode), 1);
      // Starting from the full picture also checks that pixels around the 16 x 6 patch stay
      // untouched.
      Raster want = before;
      for (int y = 0; y < patch.h; ++y)
        for (int x = 0; x < patch.w; ++x) want.at(7 + x, 3 + y) = Shown(mode, before.at(7 + x, 3 + y), patch.at(x, y));
      EXPECT_TRUE(SameRaster(want, ReadRaster(*dib, 24, 0, 0, 12))) << "mode " << mode << " negative " << negative;
    }
  }
}

TEST(Dib24Bpp, AndUnderTheNegativeKeepsOnWhiteAndBlackensOnBlack) {
  const Raster base = Pattern(20, 2, 24, 4);
  // The two extremes of AND: a white source keeps each shown pixel, a black one turns it to 0. An
  // operation applied without regard to the inversion would give other results.
  for (uint32_t row : {0xFFFFFFu, 0u}) {
    auto dib = Colour(base);
    dib->ToggleNegative();
    const Raster before = ReadRaster(*dib, 24, 0, 0, 2);
    // The source is one row high and goes to row 1, so only that row is compared.
    auto source = Colour(Flat(20, 1, row));
    ASSERT_EQ(dib->Paste(POINT{0, 1}, *source, nullptr, 1), 1);
    const Raster after = ReadRaster(*dib, 24, 0, 0, 2);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(after.at(x, 1), row ? before.at(x, 1) : 0u) << x;
  }
}

TEST(Dib24Bpp, PutRectOnAMirroredImageMatchesPaste) {
  const Raster base = Pattern(30, 10, 24, 8);
  const Raster patch = Pattern(9, 4, 24, 13);
  for (int negative : {0, 1}) {
    // The same mirrored image twice, one changed through Paste and the other through PutRect.
    auto pasted = Colour(base, 1);
    auto put = Colour(base, 1);
    if (negative) pasted->ToggleNegative(), put->ToggleNegative();
    auto source = Colour(patch);
    ASSERT_EQ(pasted->Paste(POINT{5, 2}, *source, nullptr, 2), 1);
    std::vector<BYTE> block(size_t(StrideFor(24, patch.w)) * patch.h);
    // PutRect takes its block bottom-up, so patch row 0 goes last. With nine pixels a row has 27
    // bytes padded to 28, and row 0 starts at 3 * 28 = 84.
    for (int y = 0; y < patch.h; ++y) PackRow(patch, y, block.data() + size_t(patch.h - 1 - y) * StrideFor(24, patch.w));
    // The rectangle excludes its right and bottom edges: 14 - 5 = 9 columns and 6 - 2 = 4 rows,
    // the size of the patch.
    ASSERT_EQ(put->PutRect(RECT{5, 2, 14, 6}, block.data(), nullptr, 2), 1);
    EXPECT_TRUE(SameRaster(ReadRaster(*pasted, 24, 0, 0, 10), ReadRaster(*put, 24, 0, 0, 10))) << negative;
    // Mode 0 under the negative shows the block as given.
    ASSERT_EQ(put->PutRect(RECT{5, 2, 14, 6}, block.data(), nullptr, 0), 1);
    // The patch is found unmirrored at the given position, so rectangle and block are both meant
    // as the picture is shown, not as it is stored.
    const Raster shown = ReadRaster(*put, 24, 0, 0, 10);
    for (int y = 0; y < patch.h; ++y)
      for (int x = 0; x < patch.w; ++x) ASSERT_EQ(shown.at(5 + x, 2 + y), patch.at(x, y));
  }
}

TEST(Dib24Bpp, RotateStoresAPendingInversion) {
  const Raster src = Pattern(520, 30, 24, 17);
  auto dib = Colour(src);
  dib->ToggleNegative();
  // The turn must not change what is seen: the inverted colours stay inverted and only their
  // places move.
  ASSERT_EQ(dib->Rotate(90, nullptr), 1);
  EXPECT_EQ(dib->GetWidth(), 30);
  EXPECT_TRUE(SameRaster(Rotated(Inverted(src), 90), ReadRaster(*dib, 24, 0, 0, 64)));
  // The inversion is in the pixels now: showing the negative again shows the original colours.
  dib->ToggleNegative();
  EXPECT_TRUE(SameRaster(Rotated(src, 90), ReadRaster(*dib, 24, 0, 0, 64)));
}

// ---- filters -----------------------------------------------------------------------------------

TEST(Dib24Bpp, FiltersKeepAFlatImageAndTheKind) {
  // Any weighted mean of equal pixels is that same colour, and there are no edges to sharpen. A
  // change would therefore point to a rounding or channel error, or to wrong handling at the
  // border.
  auto dib = Colour(Flat(40, 30, 0x3366CC));
  // The corners a turn uncovers take the background, here the image's own colour.
  dib->SetBackValue(0x3366CC);
  std::unique_ptr<CDib> results[] = {dib->Smooth(3, nullptr), dib->Sharpen(3, nullptr, 0),
                                     dib->Deskew(2.5, 0, nullptr)};
  for (auto& result : results) {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetKindCode(), 4);
    EXPECT_TRUE(SameRaster(Flat(40, 30, 0x3366CC), ReadRaster(*result, 24, 0, 0, 8)));
  }
}

// ---- reduction to a palette and back ------------------------------------------------------------

bool Near(uint32_t a, uint32_t b) {
  // Compares channel by channel and accepts a difference of up to 2 in each. Comparing the packed
  // values would let a small blue error and a large red one look alike.
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

// The builder's cells are two levels wide, so a colour may come back one level off.
TEST(Dib24Bpp, ReductionOfFewColoursKeepsEveryColour) {
  // Five colours are far fewer than 256, so none has to be merged with another and each must
  // survive within the tolerance.
  const uint32_t colours[] = {0xC80032, 0x000000, 0xFFFFFF, 0x12AB34, 0x7F7F00};
  Raster src(70, 20, 24);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) src.at(x, y) = colours[(x / 7 + y / 5) % 5];
  auto dib = Colour(src);
  auto reduced = dib->ReduceTo256Color(nullptr);
  ASSERT_TRUE(reduced);
  EXPECT_EQ(reduced->GetKindCode(), 2);
  // The palette belongs to the reduced image's header, so that image has to live as long as the
  // pointer is used.
  const RGBQUAD* palette = reduced->GetHeader()->GetPalette();
  const Raster indices = ReadRaster(*reduced, 8, 0, 0, 8);
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) ASSERT_TRUE(Near(Value(palette[indices.at(x, y)]), src.at(x, y))) << x << ", " << y;
  auto back = reduced->ToTrueColor(nullptr);
  ASSERT_TRUE(back);
  Raster want(src.w, src.h, 24);
  // The way back is a plain palette lookup, so here the match must be exact, unlike the tolerant
  // check above.
  for (size_t i = 0; i < want.px.size(); ++i) want.px[i] = Value(palette[indices.px[i]]);
  EXPECT_TRUE(SameRaster(want, ReadRaster(*back, 24, 0, 0, 8)));
}

TEST(Dib256Color, NearestEntriesAndPalettes) {
  const auto sixteen = Sixteen();
  Raster r(8, 2, 8);
  // The 8 x 2 image uses each index from 0 to 15 once, which lets a single pixel stand for one
  // entry later.
  for (int i = 0; i < 16; ++i) r.px[i] = uint32_t(i);
  auto dib = Palette(r, sixteen.data());
  EXPECT_EQ(dib->GetKindCode(), 2);
  EXPECT_EQ(dib->GetCapabilities(0), 0x3467Fu);
  const RGBQUAD& e9 = sixteen[9];
  EXPECT_EQ(dib->ColorToValue(RGB(e9.rgbRed, e9.rgbGreen, e9.rgbBlue)), 9);
  // The colour 147, 109, 77 lies 3 and 2 levels from entry 9, while the neighbouring entries are
  // 16 away in both red and green.
  EXPECT_EQ(dib->ColorToValue(RGB(e9.rgbRed + 3, e9.rgbGreen - 2, e9.rgbBlue)), 9);
  EXPECT_EQ(dib->GetForeValue(), 0);
  // A null palette is refused. A real one is accepted, in contrast to the grey image, whose ramp
  // is fixed.
  EXPECT_EQ(dib->CanSetPalette(nullptr), 0);
  EXPECT_EQ(dib->SetPalette(nullptr), 0);
  EXPECT_EQ(dib->SetPalette(sixteen.data()), 1);
  auto changed = sixteen;
  changed[3] = RGBQUAD{1, 2, 3, 0};
  EXPECT_EQ(dib->SetPalette(changed.data()), 1);
  // A new palette recolours the image without touching the indices.
  EXPECT_TRUE(SameRaster(r, ReadRaster(*dib, 8, 0, 0, 2)));
  auto colour = dib->ToTrueColor(nullptr);
  ASSERT_TRUE(colour);
  // Entry 3 was given as blue 1, green 2, red 3, which reads as 0x030201. Pixel 3 has index 3, so
  // the new palette is the one in use.
  EXPECT_EQ(ReadRaster(*colour, 24, 0, 0, 2).at(3, 0), 0x030201u);
}

// A palette image pasted from another palette takes, for each pixel, the nearest entry of its own;
// of equal entries the first (entry 15's colour repeats up to 255).
TEST(Dib256Color, PasteFromAnotherPaletteTakesTheNearestEntries) {
  const auto sixteen = Sixteen();
  std::array<RGBQUAD, 256> foreign{};
  for (int i = 0; i < 256; ++i) {
    // The foreign palette is the own one in reverse, shifted by a few levels so that no exact
    // match helps. The limits keep the shifts from wrapping around. Entry 9 comes from own entry 6
    // (96, 159, 222) and becomes 93, 159, 224, which is still nearest to 6 = 15 - 9.
    const RGBQUAD& q = sixteen[size_t(15 - std::min(i, 15))];
    foreign[size_t(i)] = RGBQUAD{BYTE(std::min(q.rgbBlue + 2, 255)), q.rgbGreen, BYTE(std::max(q.rgbRed - 3, 0)), 0};
  }
  Raster patch(16, 1, 8);
  for (int i = 0; i < 16; ++i) patch.px[size_t(i)] = uint32_t(i);
  auto source = Palette(patch, foreign.data());
  auto dib = Palette(Raster(20, 3, 8), sixteen.data());
  ASSERT_EQ(dib->Paste(POINT{2, 1}, *source, nullptr, 0), 1);
  const Raster got = ReadRaster(*dib, 8, 0, 0, 3);
  // Pixel 0 must come out as 15 although entries 16 to 255 have the same colour.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got.at(2 + i, 1), uint32_t(15 - i)) << "pixel " << i;
  // The target outside the pasted row keeps its index 0.
  EXPECT_EQ(got.at(0, 1), 0u);
  EXPECT_EQ(got.at(2, 0), 0u);
}

TEST(Dib256Color, PaletteKernelsGiveNearestEntries) {
  const auto sixteen = Sixteen();
  auto dib = Palette(Raster(8, 1, 8), sixteen.data());
  const BYTE same[8] = {6, 6, 6, 6, 6, 6, 6, 6};
  const BYTE* rows[4] = {same, same, same, same};
  // Distances of the four rows in 256ths for a position 44 below the second row: 256 + 44 = 300,
  // 44, 256 - 44 = 212 and 512 - 44 = 468.
  const int distances[4] = {300, 44, 212, 468};
  BYTE out[16] = {};
  dib->ResampleLineBicubic(out, 13, rows, 8, distances, 7);
  // With a single colour everywhere, every blend gives that colour again, and the search must lead
  // back to index 6. A kernel that mixed the indices themselves would pass here but not in the
  // next case.
  for (int j = 0; j < 13; ++j) EXPECT_EQ(out[j], 6) << j;
  // Halfway between black and white lies the grey entry.
  std::array<RGBQUAD, 256> three{};
  three[1] = RGBQUAD{255, 255, 255, 0};
  three[2] = RGBQUAD{128, 128, 128, 0};
  auto grey = Palette(Raster(2, 1, 8), three.data());
  const BYTE pair[4] = {0, 1};
  grey->ResampleLineBilinear(out, 4, pair, pair, 2, 128, 128);
  // The second pixel lies halfway between black and white and takes grey, entry 2. The mean of the
  // indices 0 and 1 could not give 2, so the blend has to happen in colours.
  const BYTE want[4] = {0, 2, 1, 1};
  EXPECT_EQ(0, std::memcmp(out, want, 4));
}

TEST(Dib256Color, InterpolatingResizesFillTheMarginInTheBackgroundColour) {
  auto palette = Sixteen();
  palette[5] = RGBQUAD{50, 0, 200, 0};  // red 200, green 0, blue 50
  Raster r(40, 10, 8);
  // The picture uses only entries 1 and 2, so the colour of entry 5 can reach the result only
  // through the margin.
  for (size_t i = 0; i < r.px.size(); ++i) r.px[i] = uint32_t(i % 7 == 0 ? 1 : 2);
  auto dib = Palette(r, palette.data());
  for (bool bicubic : {false, true}) {
    // The fill is given as an index into the source palette, 5.
    auto resized = bicubic ? dib->ResizeBicubic(SIZE{60, 60}, 5, 1, nullptr) : dib->ResizeBilinear(SIZE{60, 60}, 5, 1, nullptr);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->GetKindCode(), 2);
    // The result has a palette of its own, in which the colour may sit at another index. The
    // margin is therefore compared by colour.
    const RGBQUAD* p = resized->GetHeader()->GetPalette();
    const Raster out = ReadRaster(*resized, 8, 0, 0, 16);
    // 40 x 10 fits as 60 x 15, centred: rows 0..21 and 37..59 are margin.
    for (int y : {0, 21, 37, 59})
      for (int x = 0; x < 60; ++x) ASSERT_EQ(Value(p[out.at(x, y)]), 0xC80032u) << bicubic << " " << x << ", " << y;
  }
}

TEST(Dib256Color, DeskewKeepsThePaletteAndItsColours) {
  const auto sixteen = Sixteen();
  Raster r(60, 40, 8);
  std::fill(r.px.begin(), r.px.end(), 7u);
  auto dib = Palette(r, sixteen.data());
  // The corners a turn uncovers take the background, so with index 7 the whole result must stay
  // flat.
  dib->SetBackValue(7);
  auto out = dib->Deskew(2.5, 1, nullptr);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetKindCode(), 2);
  // Indices can be compared directly here, because the expected result keeps the source's
  // numbering.
  EXPECT_TRUE(SameRaster(r, ReadRaster(*out, 8, 0, 0, 8)));
  // Speck removal runs on a 24-bit copy and comes back as a palette image (reduced again: the
  // histogram's cells are up to four levels wide, so a colour may come back that far off).
  auto cleaned = dib->Despeckle(3, nullptr, 0);
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->GetKindCode(), 2);
  const RGBQUAD* p = cleaned->GetHeader()->GetPalette();
  const Raster got = ReadRaster(*cleaned, 8, 0, 0, 8);
  // Nine points cover the corners, the edges and the middle. They are compared by colour, channel
  // by channel, since the new palette may number its entries differently.
  for (int y : {0, 20, 39})
    for (int x : {0, 30, 59})
      for (int shift : {0, 8, 16})
        EXPECT_LE(std::abs(int(Value(p[got.at(x, y)]) >> shift & 0xFF) - int(Value(sixteen[7]) >> shift & 0xFF)), 4)
            << x << ", " << y;
}

TEST(Dib24Bpp, DespeckleRemovesSmallSpecksAndKeepsAreas) {
  Raster src = Flat(200, 120, 0xFFFFFF);
  for (int y = 50; y < 52; ++y)
    for (int x = 30; x < 32; ++x) src.at(x, y) = 0;  // a speck
  for (int y = 20; y < 100; ++y)
    for (int x = 100; x < 180; ++x) src.at(x, y) = 0x102030;  // an area
  // The source image is a temporary that ends with this statement, so the result must not depend
  // on it.
  auto out = Colour(src)->Despeckle(4, nullptr, 0);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetKindCode(), 4);
  const Raster got = ReadRaster(*out, 24, 0, 0, 120);
  // The 2 x 2 speck takes the colour around it, while the 80 x 80 area and the plain background
  // keep theirs.
  EXPECT_EQ(got.at(30, 50), 0xFFFFFFu);
  EXPECT_EQ(got.at(140, 60), 0x102030u);
  EXPECT_EQ(got.at(5, 5), 0xFFFFFFu);
}

// ---- peers -------------------------------------------------------------------------------------

RgbImage ToRgb(const Raster& r) {
  RgbImage image;
  image.width = uint32_t(r.w);
  image.height = uint32_t(r.h);
  // Takes the high byte first, which turns 0xRRGGBB into the red, green, blue order of the file.
  for (uint32_t v : r.px) image.rgb.insert(image.rgb.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  return image;
}

Raster FromPpm(const std::string& data) {
  RgbImage image;
  EXPECT_TRUE(ParsePnm(data, &image));
  Raster r(int(image.width), int(image.height), 24);
  // The last of a pixel's three bytes is the one checked, so output cut off in the middle of a
  // pixel is not read past its end.
  for (size_t i = 0; i < r.px.size() && i * 3 + 2 < image.rgb.size(); ++i)
    r.px[i] = uint32_t(image.rgb[3 * i]) << 16 | uint32_t(image.rgb[3 * i + 1]) << 8 | image.rgb[3 * i + 2];
  return r;
}

void WritePpm(const std::string& file, const Raster& r) {
  const std::string ppm = MakePnm(ToRgb(r), false);
  WriteAll(file, Bytes(ppm.begin(), ppm.end()));
}

Raster ColourPhoto(int w, int h) {
  // A stride of w * 3 means rows without padding, so pixel i starts at byte 3 * i over the whole
  // picture. The first byte of each pixel is blue and goes into the low byte of the value.
  const auto bytes = testimg::Make(testimg::Kind::kColour, 24, w, h, w * 3);
  Raster r(w, h, 24);
  for (size_t i = 0; i < r.px.size(); ++i)
    r.px[i] = uint32_t(bytes[3 * i]) | uint32_t(bytes[3 * i + 1]) << 8 | uint32_t(bytes[3 * i + 2]) << 16;
  return r;
}

TEST(Dib24BppPeers, RotateAndCropEqualImageMagick) {
  if (!ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
  ScratchDir dir;
  // Sides of 600 and 530 differ, so a quarter turn that kept the old width would fail the
  // comparison.
  const Raster src = ColourPhoto(600, 530);
  WritePpm(dir.File("src.ppm"), src);
  for (int angle : {90, 180, 270}) {
    std::string out;
    // The tool turns clockwise; the image's angles are counter-clockwise.
    ASSERT_TRUE(RunTool({"convert", dir.File("src.ppm"), "-rotate", std::to_string(360 - angle), "ppm:-"}, &out));
    auto dib = Colour(src);
    ASSERT_EQ(dib->Rotate(angle, nullptr), 1);
    EXPECT_TRUE(SameRaster(FromPpm(out), ReadRaster(*dib, 24, 0, 0, 128))) << angle;
  }
  std::string out;
  // The tool's width, height and offset describe the same area as the rectangle below, whose right
  // and bottom edges are exclusive: 550 and 510.
  ASSERT_TRUE(RunTool({"convert", dir.File("src.ppm"), "-crop", "300x200+250+310", "+repage", "ppm:-"}, &out));
  auto dib = Colour(src);
  auto crop = dib->Crop(RECT{250, 310, 550, 510}, nullptr);
  ASSERT_TRUE(crop);
  EXPECT_TRUE(SameRaster(FromPpm(out), ReadRaster(*crop, 24, 0, 0, 64)));
}

TEST(Dib256ColorPeers, ToTrueColorOfAColourBitmapEqualsImageMagick) {
  if (!ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
  ScratchDir dir;
  const Raster photo = ColourPhoto(150, 90);
  WritePpm(dir.File("src.ppm"), photo);
  // The tool makes the palette bitmap and then expands it itself, so its own output is the
  // reference for the lookup. How well it chose the 200 colours does not matter.
  ASSERT_TRUE(RunTool({"convert", dir.File("src.ppm"), "-colors", "200", "-type", "Palette", "BMP3:" + dir.File("p.bmp")}));
  std::string want;
  ASSERT_TRUE(RunTool({"convert", dir.File("p.bmp"), "ppm:-"}, &want));
  FltFileInfo info = MakeInfo(dir.File("p.bmp"), FLT_TYPE_BMP);
  const Bytes rows = ReadRows(&info);
  // The code below takes one byte for each pixel as an index, which holds only at this depth.
  ASSERT_EQ(info.bitCount, 8);
  std::array<RGBQUAD, 256> palette{};
  // Entries beyond the file's colour count stay black. The fields are copied by name because
  // RGBQUAD wants blue first.
  for (uint32_t i = 0; i < info.colorCount && i < 256; ++i)
    palette[i] = RGBQUAD{info.palette[i].blue, info.palette[i].green, info.palette[i].red, 0};
  Raster indices(int(info.width), int(info.height), 8);
  // The rows are read as one run without padding: pixel x, y of the 150 wide picture is byte y *
  // 150 + x.
  for (size_t i = 0; i < indices.px.size(); ++i) indices.px[i] = rows[i];
  auto dib = Palette(indices, palette.data());
  auto colour = dib->ToTrueColor(nullptr);
  ASSERT_TRUE(colour);
  EXPECT_TRUE(SameRaster(FromPpm(want), ReadRaster(*colour, 24, 0, 0, 32)));
}

// Over several tile rows and columns, a last band and column cut short: the image gives the palette and
// the indices that the two engines give straight over its rows.
TEST(Dib24Bpp, ReductionEqualsTheEnginesOverTheRows) {
  const Raster src = ColourPhoto(1100, 1250);
  auto dib = Colour(src);
  auto reduced = dib->ReduceTo256Color(nullptr);
  ASSERT_TRUE(reduced);

  const int stride = StrideFor(24, src.w);
  // One buffer holds the whole picture, top row first, at 3300 bytes a row. The engines thus see
  // the rows without any tile borders.
  std::vector<BYTE> rows(size_t(stride) * src.h);
  for (int y = 0; y < src.h; ++y) PackRow(src, y, rows.data() + size_t(y) * stride);
  std::array<RGBQUAD, 256> palette;
  Raster want(src.w, src.h, 8);
  std::vector<BYTE> line(size_t(src.w));
  // The callback receives the indices of one row at a time and stores them in the expected raster.
  // The return value is the number of palette entries used.
  const int entries = testimg::ReduceRowsWithEngines(rows.data(), src.w, src.h, stride, palette, line.data(),
                                            [&](int y, const BYTE* indices) {
                                              for (int x = 0; x < src.w; ++x) want.at(x, y) = indices[x];
                                            });
  // Stops at zero or less, since the palette loop below would then compare nothing and pass.
  ASSERT_GT(entries, 0);

  const RGBQUAD* got = reduced->GetHeader()->GetPalette();
  // Only the entries the engines filled are compared. Their order counts too, because the indices
  // are checked for equality next.
  for (int i = 0; i < entries; ++i) ASSERT_EQ(Value(got[i]), Value(palette[size_t(i)])) << i;
  EXPECT_TRUE(SameRaster(want, ReadRaster(*reduced, 8, 0, 0, 300)));
}

double Psnr(const Raster& a, const Raster& b) {
  double sum = 0;
  // The rasters must have the same number of pixels, as the loop runs over the first and indexes
  // both.
  for (size_t i = 0; i < a.px.size(); ++i)
    for (int shift : {0, 8, 16}) {
      const double d = double((a.px[i] >> shift) & 0xFF) - double((b.px[i] >> shift) & 0xFF);
      sum += d * d;
    }
  // The squared errors are averaged over all three channels of every pixel.
  const double mse = sum / (3.0 * double(a.px.size()));
  // Equal pictures have no error to divide by and get 99. Otherwise an error of 65.025 gives 10 *
  // log10(1000) = 30 decibels, and higher means closer.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(Dib24BppPeers, ReductionIsWithinThreeDecibelsOfPnmquant) {
  if (!ToolInstalled("pnmquant")) GTEST_SKIP() << "netpbm pnmquant is not installed";
  ScratchDir dir;
  const Raster src = ColourPhoto(320, 240);
  WritePpm(dir.File("src.ppm"), src);
  std::string quant;
  // The tool gets the same limit of 256 colours, so both results spend an equal palette.
  ASSERT_TRUE(RunTool({"pnmquant", "256", dir.File("src.ppm")}, &quant));
  auto dib = Colour(src);
  auto reduced = dib->ReduceTo256Color(nullptr);
  ASSERT_TRUE(reduced);
  const RGBQUAD* palette = reduced->GetHeader()->GetPalette();
  const Raster indices = ReadRaster(*reduced, 8, 0, 0, 32);
  Raster ours(src.w, src.h, 24);
  for (size_t i = 0; i < ours.px.size(); ++i) ours.px[i] = Value(palette[indices.px[i]]);
  const double theirs = Psnr(src, FromPpm(quant));
  // Three decibels correspond to about twice the mean squared error, since 10 * log10(2) is 3.01.
  // Both figures are measured against the same source, so the limit moves with how hard the
  // picture is to reduce.
  EXPECT_GE(Psnr(src, ours), theirs - 3.0) << "pnmquant " << theirs;
}

}  // namespace

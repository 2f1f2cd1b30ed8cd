// Crop, GetRect, the shared paste and turn bodies and the resizes of the base class, on the test
// image of each depth.

#include <gtest/gtest.h>

#include <cmath>

#include "image/NotSupportedException.h"
#include "tests/image/Raster.h"
#include "tests/image/TestDib.h"

namespace {

// Builds a committed image from a raster. The lines go in 37 at a time, so calls do not line up
// with the 512-row tiles. It uses EXPECT because the ASSERT macros return without a value and
// cannot be used in a function that returns one.
std::unique_ptr<CTestDib> Make(const Raster& r, int negative = 0, int mirrored = 0) {
  auto dib = std::make_unique<CTestDib>(r.bits);
  EXPECT_EQ(dib->Create(r.w, r.h, nullptr, 0, negative, mirrored, 0, 0, 0), 1);
  WriteRaster(*dib, r, 0, 37, r.h);
  dib->EndAccess(1);
  return dib;
}

// The expected result of a crop: right and bottom are exclusive, so {1, 1, 2, 2} is one pixel. The
// corners must already be in order.
Raster Region(const Raster& s, int left, int top, int right, int bottom) {
  Raster r(right - left, bottom - top, s.bits);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) r.at(x, y) = s.at(left + x, top + y);
  return r;
}

// The parameter is the bit depth. Tests declared with TEST under the same name do not use this
// fixture and have no parameter.
class DibRegions : public ::testing::TestWithParam<int> {};

// Rectangles across tile edges, at the image's corners and a single pixel.
TEST_P(DibRegions, CropAndGetRectMatchTheRegion) {
  const int bits = GetParam();
  // Larger than two tiles across and one down, giving three tile columns and two tile rows, the
  // last ones only 6 columns wide and 48 rows high.
  const Raster src = Pattern(1030, 560, bits, 3);
  auto dib = Make(src);
  const RECT cases[] = {{0, 0, 1030, 560}, {500, 300, 530, 540}, {1, 1, 2, 2}, {1029, 559, 0, 511}, {511, 0, 1025, 560}};
  for (const RECT& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
    // Corners may come in any order: {1029, 559, 0, 511} means columns 0 to 1028 and rows 511 to
    // 558, so the expected region is taken from the sorted edges.
    const Raster want = Region(src, std::min(c.left, c.right), std::min(c.top, c.bottom), std::max(c.left, c.right),
                               std::max(c.top, c.bottom));
    auto crop = dib->Crop(c, nullptr);
    ASSERT_TRUE(crop);
    EXPECT_TRUE(SameRaster(want, ReadRaster(*crop, bits, 0, 0, 64)));
    const int stride = StrideFor(bits, want.w);
    // The extra last byte is a sentinel; GetRect may fill exactly stride times height bytes.
    std::vector<BYTE> buffer(size_t(stride) * want.h + 1, 0xA5);
    ASSERT_EQ(dib->GetRect(c, buffer.data(), nullptr), 1);
    EXPECT_EQ(buffer.back(), 0xA5);
    Raster got(want.w, want.h, bits);
    // The block is bottom-up: its first line is the lowest row of the rectangle, so row y lies at
    // line h - 1 - y.
    for (int y = 0; y < want.h; ++y) UnpackRow(got, y, buffer.data() + size_t(want.h - 1 - y) * stride);
    EXPECT_TRUE(SameRaster(want, got));
  }
  // One column past the right edge, one before the left and one row past the bottom are each
  // refused outright rather than clipped. The read after these calls shows that the source is
  // unchanged.
  EXPECT_EQ(dib->Crop(RECT{0, 0, 1031, 10}, nullptr), nullptr);
  EXPECT_EQ(dib->Crop(RECT{-1, 0, 10, 10}, nullptr), nullptr);
  EXPECT_EQ(dib->GetRect(RECT{0, 0, 10, 561}, std::vector<BYTE>(100000).data(), nullptr), 0);
  EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, bits, 0, 0, 100)));
}

TEST_P(DibRegions, MirroredAndNegativeImagesCropAsSeen) {
  const int bits = GetParam();
  const Raster src = Pattern(600, 40, bits, 5);
  auto dib = Make(src);
  dib->ToggleMirror();
  auto whole = dib->Crop(RECT{0, 0, 600, 40}, nullptr);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->IsMirrored(), 1);
  // Stored as the user saw it: reading it plainly gives the mirrored source.
  EXPECT_TRUE(SameRaster(Mirrored(src), ReadRaster(*whole, bits, 0, 0, 40)));
  // GetRect on a mirrored image: the mirrored columns, pixels in stored order.
  const int stride = StrideFor(bits, 20);
  std::vector<BYTE> buffer(size_t(stride) * 2);
  // Seen columns 10 to 29 of 600 are stored columns 570 to 589, since 600 - 30 = 570. The block
  // keeps the stored left-to-right order, so it is compared with the unmirrored source region.
  ASSERT_EQ(dib->GetRect(RECT{10, 5, 30, 7}, buffer.data(), nullptr), 1);
  Raster got(20, 2, bits);
  for (int y = 0; y < 2; ++y) UnpackRow(got, y, buffer.data() + size_t(1 - y) * stride);
  EXPECT_TRUE(SameRaster(Region(src, 570, 5, 590, 7), got));

  dib->ToggleMirror();
  dib->ToggleNegative();
  // A pending inversion, unlike the mirrored pixel order, is applied to the block that GetRect
  // delivers.
  ASSERT_EQ(dib->GetRect(RECT{10, 5, 30, 7}, buffer.data(), nullptr), 1);
  for (int y = 0; y < 2; ++y) UnpackRow(got, y, buffer.data() + size_t(1 - y) * stride);
  EXPECT_TRUE(SameRaster(Inverted(Region(src, 10, 5, 30, 7)), got));
}

TEST(DibRegions, OnePixelOfABitImageFillsOneRowOfFourBytes) {
  Raster src(9, 3, 1);
  src.at(4, 1) = 1;
  auto dib = Make(src);
  // A one-pixel row is padded to four bytes. The 0xAA bytes must be cleared as padding, while the
  // fifth byte lies past the block and must survive.
  BYTE buffer[5] = {0, 0xAA, 0xAA, 0xAA, 0x5A};
  ASSERT_EQ(dib->GetRect(RECT{4, 1, 5, 2}, buffer, nullptr), 1);
  // The pixel comes from column 4 of its source byte but must be shifted to the top bit, as it is
  // column 0 of the block.
  EXPECT_EQ(buffer[0], 0x80);
  EXPECT_EQ(buffer[1] | buffer[2] | buffer[3], 0);
  EXPECT_EQ(buffer[4], 0x5A);
}

TEST_P(DibRegions, RotateInPlaceMatchesTheTurnedStream) {
  const int bits = GetParam();
  // Both sides exceed one tile and neither is a multiple of 512, so a quarter turn has to move the
  // short edge tiles and build a grid for 530 x 700.
  const Raster src = Pattern(700, 530, bits, 7);
  for (int angle : {90, 180, 270}) {
    // Rotate changes the image itself, so each angle starts from a fresh one.
    auto dib = Make(src);
    ASSERT_EQ(dib->Rotate(angle, nullptr), 1);
    EXPECT_TRUE(TilesCoverImage(*dib));
    EXPECT_TRUE(SameRaster(Rotated(src, angle), ReadRaster(*dib, bits, 0, 0, 100))) << angle;
  }
  auto dib = Make(src);
  // An angle that is not a quarter turn is refused with 0 and must leave the pixels as they were.
  EXPECT_EQ(dib->Rotate(45, nullptr), 0);
  EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, bits, 0, 0, 100)));
}

// Each mode against the tile row operation applied pixel by pixel; modes past 9 change nothing.
TEST_P(DibRegions, PutRectCombinesByMode) {
  const int bits = GetParam();
  const Raster base = Pattern(600, 30, bits, 11);
  const Raster patch = Pattern(100, 20, bits, 12);
  const uint32_t mask = base.Mask();
  // The expected result for one pixel, with d the old value and s the new one. Complementing sets
  // bits above the image's depth, which the mask removes: for one bit, mode 4 with d = 0 and s = 0
  // gives 1 and not 0xFFFFFFFF.
  auto combine = [mask](int mode, uint32_t d, uint32_t s) -> uint32_t {
    switch (mode) {
      case 0: return s;
      case 1: return d & s;
      case 2: return d | s;
      case 3: case 6: return d ^ s;
      case 4: case 8: return (d | ~s) & mask;
      case 5: case 7: return d & ~s & mask;
      case 9: return (d ^ ~s) & mask;
      default: return d;
    }
  };
  const int stride = StrideFor(bits, patch.w);
  std::vector<BYTE> block(size_t(stride) * patch.h);
  for (int y = 0; y < patch.h; ++y) PackRow(patch, y, block.data() + size_t(patch.h - 1 - y) * stride);
  // PutRect must leave the caller's block alone in every mode, including those that combine with
  // the complement of the source.
  const std::vector<BYTE> kept = block;
  for (int mode = 0; mode <= 10; ++mode) {
    SCOPED_TRACE(mode);
    auto dib = Make(base);
    // Top and bottom are swapped on purpose, yet the patch lands upright with its top at row 5.
    // Columns 460 to 559 cross the tile edge at 512. Mode 10 also returns 1, though nothing
    // changes.
    ASSERT_EQ(dib->PutRect(RECT{460, 25, 560, 5}, block.data(), nullptr, mode), 1);
    Raster want = base;
    for (int y = 0; y < patch.h; ++y)
      for (int x = 0; x < patch.w; ++x) want.at(460 + x, 5 + y) = combine(mode, base.at(460 + x, 5 + y), patch.at(x, y));
    EXPECT_TRUE(SameRaster(want, ReadRaster(*dib, bits, 0, 0, 30)));
  }
  EXPECT_EQ(block, kept);
  auto dib = Make(base);
  // The right edge 660 exceeds the width of 600, so nothing is pasted, not even the part that
  // would fit.
  EXPECT_EQ(dib->PutRect(RECT{560, 0, 660, 20}, block.data(), nullptr, 0), 0);
}

TEST_P(DibRegions, PasteIntoAMirroredImageLandsWhereTheUserSeesIt) {
  const int bits = GetParam();
  const Raster base = Pattern(520, 10, bits, 13);
  const Raster patch = Pattern(30, 4, bits, 14);
  auto dib = Make(base);
  auto source = Make(patch);
  dib->ToggleMirror();
  // At 500 the 30 columns would end at 530, past the width of 520; at 490 they end exactly at the
  // edge and are accepted.
  EXPECT_EQ(dib->Paste(POINT{500, 3}, *source, nullptr, 0), 0);
  ASSERT_EQ(dib->Paste(POINT{490, 3}, *source, nullptr, 0), 1);
  dib->ToggleMirror();
  Raster want = base;
  // Seen column 490 is stored column 520 - 1 - 490 = 29, so the patch fills stored columns 29 down
  // to 0, reversed.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 30; ++x) want.at(520 - 1 - (490 + x), 3 + y) = patch.at(x, y);
  EXPECT_TRUE(SameRaster(want, ReadRaster(*dib, bits, 0, 0, 10)));
}

// Small writes inside a hold on tiles across a tile corner of a mirrored image: what they wrote
// is there after the release, and the tiles are packed and unloaded again.
TEST_P(DibRegions, WritesInsideATileHoldArePackedOnRelease) {
  const int bits = GetParam();
  const Raster base = Pattern(1100, 700, bits, 15);
  const Raster patch = Pattern(40, 3, bits, 16);
  auto dib = Make(base);
  dib->ToggleMirror();
  const int stride = StrideFor(bits, patch.w);
  std::vector<BYTE> block(size_t(stride) * patch.h);
  for (int y = 0; y < patch.h; ++y) PackRow(patch, y, block.data() + size_t(patch.h - 1 - y) * stride);
  Raster want = base;
  {
    // The hold's rectangle is given in seen coordinates, like those of PutRect, and encloses every
    // write made below. Rows 490 to 528 cross the tile edge at 512.
    CDib::TileHold hold(*dib, RECT{480, 490, 560, 529});
    // Thirteen blocks of three rows follow each other; the one starting at 511 has rows on both
    // sides of the tile edge.
    for (int top = 490; top < 529; top += 3) {
      ASSERT_EQ(dib->PutRect(RECT{500, top, 540, top + 3}, block.data(), nullptr, 0), 1);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < patch.w; ++x) want.at(1100 - 1 - (500 + x), top + y) = patch.at(x, y);
    }
    // Released explicitly, and before the tiles are examined: while the hold lasts they may still
    // be loaded.
    hold.Release();
  }
  for (int row = 0; row < dib->GetTileRows(); ++row)
    for (int column = 0; column < dib->GetTileColumns(); ++column) EXPECT_FALSE(dib->GetTile(column, row)->IsLoaded());
  dib->ToggleMirror();
  EXPECT_TRUE(SameRaster(want, ReadRaster(*dib, bits, 0, 0, 700)));
}

INSTANTIATE_TEST_SUITE_P(Depths, DibRegions, ::testing::Values(1, 8, 24));

// The test image cannot deskew: the base refuses without touching the image.
TEST(DibRegions, DeskewWithoutTheCapabilityReadsNothing) {
  auto dib = Make(Pattern(20, 20, 8, 1));
  // Bit 0 of the capabilities stands for deskewing; the test relies on the test image not having
  // it.
  ASSERT_EQ(dib->GetCapabilities(0) & 1, 0u);
  EXPECT_EQ(dib->Deskew(1.5, 0, nullptr), nullptr);
  // The refusal must not leave a read access open.
  EXPECT_EQ(dib->IsReading(), 0);
}

// ---- resizing ----------------------------------------------------------------------------------

Raster Constant(int w, int h, uint32_t v) {
  Raster r(w, h, 8);
  for (auto& p : r.px) p = v;
  return r;
}

// Row y of the source as its grey value, so that the chosen source rows can be read off.
Raster RowNumbers(int w, int h) {
  Raster r(w, h, 8);
  // The value must fit in a byte, which holds up to 26 rows (25 * 10 = 250). The tests that
  // compare these values use at most ten rows.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.at(x, y) = uint32_t(y * 10);
  return r;
}

std::vector<uint32_t> FirstColumn(const Raster& r) {
  std::vector<uint32_t> v;
  for (int y = 0; y < r.h; ++y) v.push_back(r.at(0, y));
  return v;
}

TEST(DibResize, NearestRowsAreTakenInSteps) {
  auto ten = Make(RowNumbers(4, 10));
  auto down = ten->Resize(SIZE{4, 5});
  ASSERT_TRUE(down);
  // Halving takes every second source row, starting with row 0; doubling below repeats each row
  // twice.
  EXPECT_EQ(FirstColumn(ReadRaster(*down, 8, 0, 0, 5)), (std::vector<uint32_t>{0, 20, 40, 60, 80}));
  auto five = Make(RowNumbers(4, 5));
  auto up = five->Resize(SIZE{4, 10});
  ASSERT_TRUE(up);
  EXPECT_EQ(FirstColumn(ReadRaster(*up, 8, 0, 0, 10)),
            (std::vector<uint32_t>{0, 0, 10, 10, 20, 20, 30, 30, 40, 40}));
}

TEST(DibResize, FittingKeepsTheAspectWithBackgroundAround) {
  auto dib = Make(Constant(1000, 500, 7));
  for (int centre : {0, 1}) {
    // The scale is the smaller of 300 / 1000 and 300 / 500, so the picture is 300 x 150. Centred,
    // it starts at row (300 - 150) / 2 = 75; otherwise at row 0. The remaining rows hold the
    // background value 99.
    auto fitted = dib->ResizeNearest(SIZE{300, 300}, 99, centre, nullptr);
    ASSERT_TRUE(fitted);
    const Raster got = ReadRaster(*fitted, 8, 0, 0, 300);
    const int top = centre ? 75 : 0;
    for (int y = 0; y < 300; ++y)
      ASSERT_EQ(got.at(150, y), (y >= top && y < top + 150) ? 7u : 99u) << "row " << y << " centre " << centre;
  }
  // A picture that scales to no row still gets one.
  auto wide = Make(Constant(1000, 2, 5));
  // The scale of 0.1 turns two rows into 0.2, which rounds to none and is raised to one. Row 1 is
  // therefore already background.
  auto thin = wide->ResizeBilinear(SIZE{100, 100}, 0, 0, nullptr);
  ASSERT_TRUE(thin);
  const Raster got = ReadRaster(*thin, 8, 0, 0, 100);
  EXPECT_EQ(got.at(50, 0), 5u);
  EXPECT_EQ(got.at(50, 1), 0u);
}

TEST(DibResize, ASingleRowIsRepeated) {
  Raster row(5, 1, 8);
  for (int x = 0; x < 5; ++x) row.at(x, 0) = uint32_t(x * 50);
  auto dib = Make(row);
  for (int bicubic : {0, 1}) {
    auto big = bicubic ? dib->ResizeBicubic(SIZE{50, 40}, 0, 0, nullptr) : dib->ResizeBilinear(SIZE{50, 40}, 0, 0, nullptr);
    ASSERT_TRUE(big);
    const Raster got = ReadRaster(*big, 8, 0, 0, 40);
    // The picture is 50 x 10 and the background below it 0.
    // Bicubic rows differ by the truncation of the table's weights.
    for (int y = 1; y < 10; ++y)
      for (int x = 0; x < 50; ++x) ASSERT_NEAR(int(got.at(x, y)), int(got.at(x, 0)), bicubic ? 3 : 0) << x << "," << y;
    // Column 49 maps to about 4.9, beyond the last source pixel at 4, so that pixel's value, 4 *
    // 50 = 200, is repeated instead of blending in something from outside.
    EXPECT_EQ(got.at(49, 0), 200u);
    EXPECT_EQ(got.at(49, 10), 0u);
  }
}

TEST(DibResize, InterpolationOfAConstantAreaStaysNearIt) {
  auto dib = Make(Constant(37, 23, 200));
  // Covers enlarging, shrinking, the unchanged size and a box whose height alone sets the scale.
  const SIZE sizes[] = {{100, 100}, {13, 7}, {37, 23}, {80, 11}};
  for (SIZE size : sizes) {
    for (int bicubic : {0, 1}) {
      auto out = bicubic ? dib->ResizeBicubic(size, 0, 0, nullptr) : dib->ResizeBilinear(size, 0, 0, nullptr);
      ASSERT_TRUE(out);
      const Raster got = ReadRaster(*out, 8, 0, 0, 16);
      // Only the picture: its rows and columns start at the origin.
      const long double s = std::min((long double)size.cy / 23, (long double)size.cx / 37);
      // Rounds to the nearest whole pixel with a minimum of one. For 13 x 7 the height gives the
      // smaller scale, 7 / 23, so the picture is 11 x 7 and the other two columns are background.
      const int w = std::max(1, int(std::floor(s * 37 + 0.5L))), h = std::max(1, int(std::floor(s * 23 + 0.5L)));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t v = got.at(x, y);
          // Bilinear may lose one grey level but never exceed 200; bicubic may stray to both
          // sides, up to four below and three above.
          ASSERT_TRUE(v >= (bicubic ? 196u : 199u) && v <= (bicubic ? 203u : 200u)) << v << " at " << x << "," << y;
        }
    }
  }
}

// Extremes that a truncated table and the clamps must keep inside 0..255.
TEST(DibResize, BicubicKernelClampsAndInterpolates) {
  // The kernels work only on the rows passed in, so an image that was never created is enough
  // here.
  CTestDib dib(8);
  const BYTE high[4] = {255, 255, 0, 0};
  const BYTE* rows[4] = {high, high, high, high};
  // The sample lies halfway between the second and third rows: 128 to each and 384 to the outer
  // two, in units of 1/256 row.
  const int middle[4] = {256 + 128, 128, 128, 384};
  BYTE out[8] = {};
  dib.ResampleLineBicubic(out, 8, rows, 4, middle, 3);
  for (int j = 0; j < 8; ++j) EXPECT_LE(out[j], 255);
  // Cubic weights can overshoot beside the 255 to 0 edge. Without clamping, a value just past
  // either limit would wrap when stored in a byte and show up at the wrong end of the range.
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[7], 0);
  const int exact[4] = {256, 0, 256, 512};
  BYTE same[4] = {};
  const BYTE ramp[4] = {10, 200, 30, 40};
  const BYTE* flat[4] = {ramp, ramp, ramp, ramp};
  // With the sample on the second row and equal widths, the neighbours must contribute nothing, so
  // the ramp comes back unchanged.
  dib.ResampleLineBicubic(same, 4, flat, 4, exact, 3);
  EXPECT_EQ(std::vector<BYTE>(same, same + 4), std::vector<BYTE>(ramp, ramp + 4));
  BYTE mid[2] = {};
  const BYTE zero[2] = {0, 0}, full[2] = {255, 255};
  dib.ResampleLineBilinear(mid, 2, zero, full, 2, 128, 128);
  // 255 * 128 / 256 is 127.5, truncated to 127. The first of the two weights belongs to the second
  // row, so 256 and 0 return that row's 255 in full.
  EXPECT_EQ(mid[0], 127);
  dib.ResampleLineBilinear(mid, 2, zero, full, 2, 256, 0);
  EXPECT_EQ(mid[0], 255);
}

TEST(DibResize, FailsCleanlyOnARefusedResult) {
  CTestDib empty(8);
  EXPECT_EQ(empty.Resize(SIZE{10, 10}), nullptr);
  auto dib = Make(Constant(10, 10, 1));
  // A zero width is refused with null, and the source must not be left open for reading.
  EXPECT_EQ(dib->Resize(SIZE{0, 10}), nullptr);
  EXPECT_EQ(dib->IsReading(), 0);
}

}  // namespace

namespace {

// Every row stepping reads each source row at most once and never past the last: a short read
// would raise. Shrinking and enlarging, by whole and by odd factors.
TEST(DibResize, RowSteppingStaysInsideTheSourceForAnySize) {
  for (int height : {1, 2, 3, 4, 5, 7, 16, 33}) {
    auto dib = Make(RowNumbers(3, height));
    // The steepest case is one row to 64, a scale of 64, still below the width's limit of 200 / 3,
    // about 66.7.
    for (int target : {1, 2, 3, 5, 8, 13, 31, 64}) {
      SCOPED_TRACE(testing::Message() << height << " -> " << target);
      // Wide enough that the height decides the scale.
      const SIZE size{200, target};
      // All four resizers run on the same source, so each has to finish its read before the next
      // can start its own.
      EXPECT_NO_THROW({
        ASSERT_TRUE(dib->Resize(size));
        ASSERT_TRUE(dib->ResizeNearest(size, 0, 1, nullptr));
        ASSERT_TRUE(dib->ResizeBilinear(size, 0, 1, nullptr));
        ASSERT_TRUE(dib->ResizeBicubic(size, 0, 1, nullptr));
      });
      EXPECT_EQ(dib->IsReading(), 0);
    }
  }
}

}  // namespace

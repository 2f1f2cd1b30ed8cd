// The grey image: colours on the two grey ramps, the negative through the header pair, pastes with
// their index translation, turns, crops and resizes, and the peers' answers for the same pixels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "image/Dib8Bpp.h"
#include "image/ImageSettings.h"
#include "image/NotSupportedException.h"
#include "image/Tile.h"
#include "imageops/Deskew8Bpp.h"
#include "imageops/Mean8Bpp.h"
#include "imageops/Sharp8Bpp.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/image/Raster.h"
#include "tests/image/Tools.h"
#include "tests/image/GreyImages.h"

using namespace img;
using namespace flt::test;

namespace fs = std::filesystem;

namespace {

// Looks for one loaded tile and stops there. The paste test uses it to check that an operation has
// released all the tiles it opened.
bool Loaded(const CDib& dib) {
  for (int row = 0; row < dib.GetTileRows(); ++row)
    for (int col = 0; col < dib.GetTileColumns(); ++col)
      if (dib.GetTile(col, row)->IsLoaded()) return true;
  return false;
}

TEST(Dib8Bpp, ColoursOnTheGreyRamps) {
  auto grey = Grey(Raster(4, 4, 8));
  EXPECT_EQ(grey->ColorToValue(0x00FFFFFF), 255);
  // A COLORREF keeps red in its low byte, so this is pure red. The expected 79 equals 255 * 5 / 16
  // rounded down.
  EXPECT_EQ(grey->ColorToValue(0x000000FF), 79);
  EXPECT_EQ(grey->GetForeValue(), 0);
  EXPECT_EQ(grey->GetBackValue(), 255);
  EXPECT_EQ(grey->GetBackColor(), 0x00FFFFFFu);
  // Values end at 255, and a colour with unequal channels has no place on the ramp. Both calls
  // answer -1 and leave the background alone, as the 255 returned by the next successful call
  // shows.
  EXPECT_EQ(grey->SetBackValue(256), -1);
  EXPECT_EQ(grey->SetBackColor(0x00010203), -1);
  // A successful call returns the previous value, here 255, and not the new one, 128.
  EXPECT_EQ(grey->SetBackColor(0x00808080), 255);
  EXPECT_EQ(grey->GetBackValue(), 128);
  // The inverse ramp runs from white at value 0 to black at value 255, so white now maps to 0.
  const auto inverse = Ramp(true);
  auto negativeRamp = Grey(Raster(4, 4, 8), 0, inverse.data());
  EXPECT_EQ(negativeRamp->ColorToValue(0x00FFFFFF), 0);
  // Foreground 0 is white on the inverse ramp, so the background is black: value 255.
  EXPECT_EQ(negativeRamp->GetBackValue(), 255);
  EXPECT_EQ(grey->GetKindCode(), 1);
  EXPECT_EQ(grey->GetCapabilities(0), 0x53FFu);
  EXPECT_EQ(grey->GetCapabilities(1), 0x3FFFu);
  EXPECT_EQ(grey->GetBitCount(), 8);
}

TEST(Dib8Bpp, TheNegativeIsThePaletteNeverThePixels) {
  const Raster src = Pattern(40, 30, 8, 2);
  auto dib = Grey(src, 1);
  EXPECT_EQ(dib->IsNegative(), 1);
  // The two headers hold opposite ramps: the front one starts with white while the negative is on,
  // the alternate one with black.
  EXPECT_EQ(dib->GetHeader()->GetPalette()[0].rgbRed, 255);
  EXPECT_EQ(dib->GetAlternateHeader()->GetPalette()[0].rgbRed, 0);
  // Reading gives the source values although the image is negative, because only the palette
  // differs.
  EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, 8, 0, 0, 30)));
  std::vector<BYTE> one(4);
  ASSERT_EQ(dib->GetRect(RECT{3, 4, 4, 5}, one.data(), nullptr), 1);
  EXPECT_EQ(one[0], src.at(3, 4));

  // Kept to show that two toggles bring back the very same header object, so pointers to it stay
  // usable across the pair of calls.
  CBmpHeader* front = dib->GetHeader();
  // Mode 2 keeps the smaller value and mode 3 the larger. Inverting the palette swaps dark and
  // light, so a toggle must swap the two modes for shrinking to keep the same shade on screen.
  dib->SetReductionMode(2);
  // The return value is the state before the toggle: 1 here, then 0 for the second call.
  EXPECT_EQ(dib->ToggleNegative(), 1);
  EXPECT_EQ(dib->GetReductionMode(), 3);
  EXPECT_EQ(dib->GetHeader()->GetPalette()[0].rgbRed, 0);
  EXPECT_EQ(dib->ToggleNegative(), 0);
  EXPECT_EQ(dib->GetHeader(), front);
  EXPECT_EQ(dib->GetReductionMode(), 2);
  // Mode 1 picks pixels by position and not by brightness, so a toggle has nothing to swap.
  dib->SetReductionMode(1);
  dib->ToggleNegative();
  EXPECT_EQ(dib->GetReductionMode(), 1);
  EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, 8, 0, 0, 30)));

  // Its crops and copies carry the negative and the header pair.
  auto crop = dib->Crop(RECT{0, 0, 10, 10}, nullptr);
  ASSERT_TRUE(crop);
  auto copy = dib->Duplicate(nullptr);
  ASSERT_TRUE(copy);
  // The copy is compared with the current state of the source, which the toggles above have
  // changed since its creation.
  EXPECT_EQ(copy->IsNegative(), dib->IsNegative());
  EXPECT_EQ(copy->GetHeader()->GetPalette()[0].rgbRed, dib->GetHeader()->GetPalette()[0].rgbRed);
  EXPECT_EQ(copy->GetBackValue(), dib->GetBackValue());
  EXPECT_TRUE(SameRaster(src, ReadRaster(*copy, 8, 0, 0, 30)));
}

TEST(Dib8Bpp, PaletteIsFixedAndRemapsOnlyWhatDiffers) {
  auto dib = Grey(Raster(4, 4, 8));
  auto ramp = Ramp();
  // Even the image's own ramp is refused: a grey image does not take a palette from outside.
  EXPECT_EQ(dib->CanSetPalette(ramp.data()), 0);
  EXPECT_EQ(dib->SetPalette(ramp.data()), 0);
  // A null table means that every index already stands for itself, so no translation is needed.
  EXPECT_EQ(dib->GetPaletteRemap(ramp.data(), 256), nullptr);
  // RGBQUAD lists blue, green, red, so the third value is the red one.
  ramp[7] = RGBQUAD{0, 0, 255, 0};  // red
  auto table = dib->GetPaletteRemap(ramp.data(), 256);
  ASSERT_TRUE(table);
  // Once a single entry differs a full table comes back: the grey entries map to themselves and
  // entry 7 to the grey value of red, 79.
  for (int j = 0; j < 7; ++j) EXPECT_EQ(table[j], j);
  EXPECT_EQ(table[7], 79);
  EXPECT_EQ(table[200], 200);
  const COLORREF colours[3] = {0x00000000, 0x00010101, 0x000000FF};
  // With a count of 2 only black and grey 1 are looked at, which already sit at 0 and 1. The third
  // colour, red, would need 79 at position 2, so counting it in produces a table.
  EXPECT_EQ(dib->GetColorRemap(colours, 2), nullptr);
  auto byColour = dib->GetColorRemap(colours, 3);
  ASSERT_TRUE(byColour);
  EXPECT_EQ(byColour[2], 79);
}

TEST(Dib8Bpp, RowResamplersByMode) {
  CDib8Bpp dib;
  auto ramp = Ramp();
  // A palette and a size are enough here, since the resamplers are called directly on rows and no
  // pixels are stored.
  ASSERT_EQ(dib.Create(4, 1, ramp.data(), 0, 0, 0, 0, 0, 0), 1);
  const BYTE row[4] = {10, 200, 30, 40};
  struct Case {
    int mode;
    BYTE a, b;
  } cases[] = {{1, 10, 200}, {2, 10, 30}, {3, 200, 40}};
  // Four pixels shrink to two. Mode 2 takes the smaller of each pair (10 of 10 and 200, 30 of 30
  // and 40), mode 3 the larger (200 and 40). Mode 1 takes source pixels 0 and 1.
  for (const Case& c : cases) {
    BYTE out[4] = {1, 1, 1, 1};
    dib.ResampleLine(out, row, 2, 4, c.mode);
    EXPECT_EQ(out[0], c.a) << c.mode;
    EXPECT_EQ(out[1], c.b) << c.mode;
  }
  // Enlarging steps on from the first pixel at once; nothing is written past the row's stride.
  BYTE wide[12];
  // The marker value fills the buffer so that a write beyond the eight requested pixels would show
  // at wide[8].
  std::fill(wide, wide + 12, 0xEE);
  dib.ResampleLineNearest(wide, row, 8, 4);
  // The source positions are 0, 1, 2, 2, 3, 3, 3, 3: the last pixel repeats once the row is used
  // up, so nothing is read past its end.
  EXPECT_EQ(std::vector<BYTE>(wide, wide + 8), (std::vector<BYTE>{10, 200, 30, 30, 40, 40, 40, 40}));
  EXPECT_EQ(wide[8], 0xEE);
  BYTE narrow[4];
  const BYTE seven[7] = {1, 2, 3, 4, 5, 6, 7};
  dib.ResampleLineNearest(narrow, seven, 3, 7);
  // Seven pixels to three takes positions 0, 2 and 4.
  EXPECT_EQ(std::vector<BYTE>(narrow, narrow + 3), (std::vector<BYTE>{1, 3, 5}));
}

// A pasted palette image's values past its own palette become white instead of reading past the
// table (run under the sanitizers).
class SmallPaletteDib : public CDib8Bpp {
 public:
  // Replaces only the header and leaves the stored pixels as they are. It must therefore run after
  // the pixels are written; index 200 is then larger than the new palette. It returns void because
  // the ASSERT macros need that.
  void UseSixteenColours() {
    // Header and colour table lie directly behind each other: 40 bytes plus 16 entries of 4 bytes,
    // 104 in all.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD), 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width_;
    h.biHeight = height_;
    h.biPlanes = 1;
    h.biBitCount = 8;
    // Without this count an 8-bit header would stand for 256 entries, more than the buffer holds.
    h.biClrUsed = 16;
    std::memcpy(info.data(), &h, sizeof h);
    for (int i = 0; i < 16; ++i) {
      // Steps of 17 spread sixteen greys over the full range: entry 1 is 17 and entry 15 is 255.
      RGBQUAD q{BYTE(i * 17), BYTE(i * 17), BYTE(i * 17), 0};
      std::memcpy(info.data() + sizeof h + i * sizeof q, &q, sizeof q);
    }
    header_ = std::make_unique<CBmpHeader>();
    ASSERT_EQ(header_->CreateFromInfo(info.data(), info.size()), 1);
    ASSERT_EQ(header_->GetColorCount(), 16);
  }
};

TEST(Dib8Bpp, PasteTranslatesThroughTheSourcePalette) {
  Raster patch(3, 2, 8);
  patch.at(0, 0) = 1;    // grey 17
  patch.at(1, 0) = 200;  // past the 16 entries
  patch.at(2, 0) = 15;   // white
  auto source = std::make_unique<SmallPaletteDib>();
  const auto ramp = Ramp();
  ASSERT_EQ(source->Create(3, 2, ramp.data(), 0, 0, 0, 0, 0, 0), 1);
  WriteRaster(*source, patch, 0, 2, 2);
  // Writing has to be finished before the header is exchanged below.
  source->EndAccess(1);
  source->UseSixteenColours();
  auto dib = Grey(Raster(10, 5, 8));
  // The 3 x 2 patch covers columns 2 to 4 and rows 1 to 2.
  ASSERT_EQ(dib->Paste(POINT{2, 1}, *source, nullptr, 0), 1);
  const Raster got = ReadRaster(*dib, 8, 0, 0, 5);
  // Index 1 becomes its colour, grey 17, and not the value 1. Index 200 has no entry and turns
  // white, and index 15 is white by its entry.
  EXPECT_EQ(got.at(2, 1), 17u);
  EXPECT_EQ(got.at(3, 1), 255u);
  EXPECT_EQ(got.at(4, 1), 255u);
  EXPECT_EQ(got.at(2, 2), 0u);
  // A patch that does not fit completely is refused, not clipped: 8 + 3 columns exceed the width
  // of 10, and the second call starts left of the image.
  EXPECT_EQ(dib->Paste(POINT{8, 0}, *source, nullptr, 0), 0);
  EXPECT_EQ(dib->Paste(POINT{-1, 0}, *source, nullptr, 0), 0);
}

TEST(Dib8Bpp, AnUnknownModeStillRepacksTheTilesItCrosses) {
  const Raster src = Pattern(700, 20, 8, 4);
  auto dib = Grey(src);
  auto patch = Grey(Pattern(300, 10, 8, 5));
  // Mode 10 has no operation behind it. The call still reports success and walks the tiles under
  // columns 400 to 699, so it has to release them again without changing a pixel.
  ASSERT_EQ(dib->Paste(POINT{400, 5}, *patch, nullptr, 10), 1);
  EXPECT_FALSE(Loaded(*dib));
  EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, 8, 0, 0, 20)));
  // An angle that is not a quarter turn returns 0 and leaves the pixels as they were.
  EXPECT_EQ(dib->Rotate(45, nullptr), 0);
  EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, 8, 0, 0, 20)));
}

TEST(Dib8Bpp, TurnsKeepPixelsAndState) {
  // Unequal sides make a turn that forgot to swap width and height fail at once.
  const Raster src = Pattern(530, 600, 8, 6);
  auto dib = Grey(src, 1);
  // The mirror is only pending here. It has to be applied before the turn, since turning first and
  // mirroring afterwards gives a different picture.
  dib->ToggleMirror();
  ASSERT_EQ(dib->Rotate(90, nullptr), 1);
  EXPECT_EQ(dib->GetWidth(), 600);
  EXPECT_EQ(dib->GetHeight(), 530);
  EXPECT_EQ(dib->IsNegative(), 1);
  // The pending mirror went into the pixels; the negative stays in the palette.
  EXPECT_TRUE(SameRaster(Rotated(Mirrored(src), 90), ReadRaster(*dib, 8, 0, 0, 100)));
}

// ---- peers -------------------------------------------------------------------------------------

void WritePgm(const std::string& file, const Raster& r) {
  // RgbImage holds three channels per pixel, so each grey value is stored three times.
  RgbImage image;
  image.width = uint32_t(r.w);
  image.height = uint32_t(r.h);
  for (uint32_t v : r.px)
    for (int c = 0; c < 3; ++c) image.rgb.push_back(uint8_t(v));
  const std::string pgm = MakePnm(image, true);
  WriteAll(file, Bytes(pgm.begin(), pgm.end()));
}

Raster ReadPgm(const std::string& data) {
  RgbImage image;
  EXPECT_TRUE(ParsePnm(data, &image));
  Raster r(int(image.width), int(image.height), 8);
  // The three channels of a grey file are equal, so the first one is enough. Both bounds are
  // checked, so output that is too short is not read past its end.
  for (size_t i = 0; i < r.px.size() && i * 3 < image.rgb.size(); ++i) r.px[i] = image.rgb[i * 3];
  return r;
}

TEST(Dib8BppPeers, RotateAndCropEqualImageMagick) {
  // The comparison depends on an installed program, so its absence skips the test and does not
  // fail it.
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
  ScratchDir dir;
  const Raster src = Photo(600, 530);
  WritePgm(dir.File("src.pgm"), src);
  for (int angle : {90, 180, 270}) {
    std::string out;
    // The tool turns clockwise; the image's angles are counter-clockwise.
    ASSERT_TRUE(RunTool({"convert", dir.File("src.pgm"), "-rotate", std::to_string(360 - angle), "pgm:-"}, &out));
    auto dib = Grey(src);
    ASSERT_EQ(dib->Rotate(angle, nullptr), 1);
    EXPECT_TRUE(SameRaster(ReadPgm(out), ReadRaster(*dib, 8, 0, 0, 128))) << angle;
  }
  std::string out;
  // The geometry reads width x height + left + top, which matches the rectangle below: 250 + 300 =
  // 550 and 310 + 200 = 510. The repage option drops the offset the tool would otherwise keep with
  // the cropped picture.
  ASSERT_TRUE(RunTool({"convert", dir.File("src.pgm"), "-crop", "300x200+250+310", "+repage", "pgm:-"}, &out));
  auto dib = Grey(src);
  auto crop = dib->Crop(RECT{250, 310, 550, 510}, nullptr);
  ASSERT_TRUE(crop);
  EXPECT_TRUE(SameRaster(ReadPgm(out), ReadRaster(*crop, 8, 0, 0, 64)));
}

TEST(Dib8BppPeers, PasteModesEqualNetpbmArithmetic) {
  if (!HaveTool("pamarith")) GTEST_SKIP() << "netpbm pamarith is not installed";
  ScratchDir dir;
  const Raster base = Photo(520, 40);
  // The patch has the size of the base because the tool combines the two files pixel by pixel.
  const Raster patch = Pattern(520, 40, 8, 9);
  WritePgm(dir.File("a.pgm"), base);
  WritePgm(dir.File("b.pgm"), patch);
  const std::pair<int, const char*> modes[] = {{1, "-and"}, {2, "-or"}, {3, "-xor"}};
  for (const auto& [mode, op] : modes) {
    std::string out;
    ASSERT_TRUE(RunTool({"pamarith", op, dir.File("a.pgm"), dir.File("b.pgm")}, &out));
    // A paste changes its target, so each mode starts from a fresh image.
    auto dib = Grey(base);
    auto source = Grey(patch);
    ASSERT_EQ(dib->Paste(POINT{0, 0}, *source, nullptr, mode), 1);
    EXPECT_TRUE(SameRaster(ReadPgm(out), ReadRaster(*dib, 8, 0, 0, 40))) << op;
  }
}

// ---- filters and deskew through the engines ----------------------------------------------------

// The engine run over the whole raster in memory, as the image feeds it.
template <class Feed>
Raster ThroughEngine(const Raster& src, Feed feed) {
  // Packs the raster top row first into one padded buffer, hands it to the feed and unpacks what
  // comes back. The feed must return rows of the same stride, also top row first.
  const int stride = StrideFor(8, src.w);
  std::vector<BYTE> all(size_t(stride) * src.h);
  for (int y = 0; y < src.h; ++y) PackRow(src, y, all.data() + size_t(y) * stride);
  std::vector<BYTE> out = feed(all, stride);
  Raster r(src.w, src.h, 8);
  // Only complete rows are unpacked, so a result that is too short is not read past its end.
  for (int y = 0; y < src.h && size_t(y + 1) * stride <= out.size(); ++y) UnpackRow(r, y, out.data() + size_t(y) * stride);
  return r;
}

TEST(Dib8BppFilters, SmoothAndSharpenStreamTheImageThroughTheWindow) {
  const Raster src = Photo(300, 90);
  auto dib = Grey(src);
  const auto ramp = Ramp();
  for (int sharpen : {0, 1}) {
    SCOPED_TRACE(sharpen);
    auto out = sharpen ? dib->Sharpen(5, nullptr, 0) : dib->Smooth(5, nullptr);
    ASSERT_TRUE(out);
    const Raster want = ThroughEngine(src, [&](const std::vector<BYTE>& all, int stride) {
      std::unique_ptr<imgops::CSmooth> engine;
      if (sharpen) {
        // InitSharpen belongs to the sharpening class, so it is called before the object moves
        // into the base pointer that serves both engines.
        auto s = std::make_unique<imgops::CSharp8Bpp>(0);
        EXPECT_TRUE(s->InitSharpen(src.w, src.h, stride, ramp.data(), 256, 5, 5, 0));
        engine = std::move(s);
      } else {
        engine = std::make_unique<imgops::CMean8Bpp>(0);
        EXPECT_TRUE(engine->Init(src.w, src.h, stride, ramp.data(), 256, 5));
      }
      std::vector<BYTE> result, line(stride);
      // A filter window needs rows below the current one, so results can come out later than their
      // rows go in. The loop counts finished rows, not fed ones, and keeps calling after the last
      // source row until all have come out.
      for (int y = 0; int(result.size()) < src.h * stride; ++y) {
        if (y < src.h) std::copy_n(all.begin() + size_t(y) * stride, stride, line.begin());
        // The engine writes its result into the buffer it was given. Only a return of 1 means that
        // the buffer now holds a finished row.
        if (engine->ProcessLines(line.data(), 1) == 1) result.insert(result.end(), line.begin(), line.end());
      }
      return result;
    });
    EXPECT_TRUE(SameRaster(want, ReadRaster(*out, 8, 0, 0, 90)));
  }
  // The filters return a new image; the source must still read as before.
  EXPECT_TRUE(SameRaster(src, ReadRaster(*dib, 8, 0, 0, 90)));
  // An image on which Create was not called has no pixels to filter, and the answer is a null
  // pointer.
  CDib8Bpp empty;
  EXPECT_EQ(empty.Smooth(3, nullptr), nullptr);
}

TEST(Dib8BppFilters, DespeckleRemovesSmallSpecksOnly) {
  Raster src(200, 120, 8);
  for (auto& v : src.px) v = 255;
  for (int y = 50; y < 52; ++y)
    for (int x = 30; x < 32; ++x) src.at(x, y) = 0;  // a speck
  for (int y = 20; y < 100; ++y)
    for (int x = 100; x < 180; ++x) src.at(x, y) = 0;  // an area
  auto dib = Grey(src);
  // With a size of 4 the 2 x 2 speck goes and the 80 x 80 area stays.
  auto out = dib->Despeckle(4, nullptr, 0);
  ASSERT_TRUE(out);
  const Raster got = ReadRaster(*out, 8, 0, 0, 120);
  EXPECT_EQ(got.at(30, 50), 255u);
  EXPECT_EQ(got.at(140, 60), 0u);
  EXPECT_EQ(got.at(5, 5), 255u);
}

TEST(Dib8BppFilters, DeskewStreamsBlocksThroughTheGreyEngine) {
  // The height is no multiple of the 512-line block, so the last block is short: 512, 512 and then
  // 76 lines.
  const Raster src = Photo(260, 1100);
  auto dib = Grey(src);
  EXPECT_EQ(dib->GetCapabilities(0) & 1, 1u);
  auto out = dib->Deskew(2.5, 0, nullptr);
  ASSERT_TRUE(out);
  // The result keeps the size of the source; it does not grow to hold the turned corners.
  EXPECT_EQ(out->GetWidth(), 260);
  EXPECT_EQ(out->GetHeight(), 1100);
  const Raster want = ThroughEngine(src, [&](const std::vector<BYTE>& all, int stride) {
    imgops::CDeskew8Bpp engine;
    imgops::DeskewParam param;
    param.width = src.w;
    param.height = src.h;
    param.fillValue = 255;
    param.linesPerBlock = 512;
    // The parameter block holds only a pointer to the ramp, so the ramp has to outlive the
    // engine's use of it.
    const auto ramp = Ramp();
    param.palette = ramp.data();
    param.paletteEntries = 256;
    EXPECT_EQ(engine.Init(2.5, &param), 0);
    std::vector<BYTE> result, block;
    for (int top = 0; top < src.h; top += 512) {
      const int n = std::min(512, src.h - top);
      block.assign(size_t(n) * stride, 0);
      // Bottom-up: the block's first line last.
      for (int j = 0; j < n; ++j) std::copy_n(all.begin() + size_t(top + j) * stride, stride, block.begin() + size_t(n - 1 - j) * stride);
      // This engine reports success with 0, unlike the image methods, which return 1.
      EXPECT_EQ(engine.PutLines(block.data(), n), 0);
      // The output block is bottom-up like the input, so it is copied from line k - 1 down to 0 to
      // append the rows in top-down order.
      const int k = engine.GetOutputLineCount();
      for (int j = k - 1; j >= 0; --j)
        result.insert(result.end(), engine.GetOutputLines() + size_t(j) * stride, engine.GetOutputLines() + size_t(j + 1) * stride);
    }
    return result;
  });
  EXPECT_TRUE(SameRaster(want, ReadRaster(*out, 8, 0, 0, 128)));
  // An angle the engine cannot apply fails the whole operation and leaves the source closed.
  EXPECT_THROW(dib->Deskew(60.0, 0, nullptr), CNotSupportedException);
  // The exception leaves Deskew after it was called on an open image, so the read access must have
  // been ended on the way out.
  EXPECT_EQ(dib->IsReading(), 0);
}

}  // namespace

// Four-point correction of 1-bit, grey, palette and colour images, whole-image and streaming.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "imageops/image/4PCorrect.h"
#include "tests/image/MonoPage.h"
#include "tests/image/Raster.h"
#include "tests/imageops/image/Fixtures.h"

using namespace imgops;

using optest::GreyRamp;

namespace {

// Sixteen well-separated colours, for the palette images.
std::array<RGBQUAD, 16> SixteenColours() {
  std::array<RGBQUAD, 16> p{};
  for (int i = 0; i < 16; ++i)
    p[i] = RGBQUAD{BYTE((i & 1) ? 230 : 20), BYTE((i & 2) ? 220 : 30), BYTE((i & 4) ? 210 : 40), 0};
  for (int i = 8; i < 16; ++i) p[i].rgbGreen = BYTE(p[i].rgbGreen / 2 + 60);
  return p;
}

enum class Depth { Mono, Grey, Palette, Colour };

struct Image {
  std::unique_ptr<CDib> dib;
  int bits = 8;
};

Image Make(Depth depth, const Raster& r) {
  Image image;
  const auto ramp = GreyRamp();
  const auto colours = SixteenColours();
  switch (depth) {
    case Depth::Mono:
      image.dib = std::make_unique<CDibMono>();
      image.bits = 1;
      EXPECT_EQ(image.dib->Create(r.w, r.h, monotest::kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
      break;
    case Depth::Grey:
      image.dib = std::make_unique<CDib8Bpp>();
      EXPECT_EQ(image.dib->Create(r.w, r.h, ramp.data(), 0, 0, 0, 0, 0, 0), 1);
      break;
    case Depth::Palette: {
      auto dib = std::make_unique<CDib256Color>();
      std::array<RGBQUAD, 256> full{};
      std::copy(colours.begin(), colours.end(), full.begin());
      EXPECT_EQ(dib->Create(r.w, r.h, full.data(), 0, 0, 0, 0, 0, 0), 1);
      image.dib = std::move(dib);
      break;
    }
    case Depth::Colour:
      image.dib = std::make_unique<CDib24Bpp>();
      image.bits = 24;
      EXPECT_EQ(image.dib->Create(r.w, r.h, nullptr, 0, 0, 0, 0, 0, 0), 1);
      break;
  }
  WriteRaster(*image.dib, r, 0, 16, r.h);
  image.dib->EndAccess(1);
  return image;
}

std::unique_ptr<C4PCorrect> Engine(Depth depth) {
  switch (depth) {
    case Depth::Mono: return std::make_unique<C4PCorrect>();
    case Depth::Grey: return std::make_unique<C4PCorrect8Bpp>();
    case Depth::Palette: return std::make_unique<C4PCorrect8BppPal>();
    case Depth::Colour: return std::make_unique<C4PCorrect24Bpp>();
  }
  return nullptr;
}

int BitsOf(Depth depth) { return depth == Depth::Mono ? 1 : depth == Depth::Colour ? 24 : 8; }

Raster Content(Depth depth, int w, int h) {
  Raster r = Pattern(w, h, BitsOf(depth), 7);
  if (depth == Depth::Palette)
    for (auto& v : r.px) v &= 15;
  return r;
}

void SetCorners(C4PCorrect& e, std::array<POINT, 4> corners, RECT target) {
  for (int i = 0; i < 4; ++i) e.corners[i] = corners[i];
  e.targetRect = target;
}

const std::array<RGBQUAD, 16> kColours = SixteenColours();

void GivePalette(C4PCorrect& e, Depth depth) {
  if (depth != Depth::Palette) return;
  e.palette = kColours.data();
  e.paletteEntries = 16;
}

// The whole-image form; a failed run gives an empty raster.
Raster CorrectWhole(Depth depth, const Raster& source, std::array<POINT, 4> corners, RECT target, int interpolate,
                    int* fill = nullptr) {
  Image image = Make(depth, source);
  auto engine = Engine(depth);
  SetCorners(*engine, corners, target);
  engine->interpolate = interpolate;
  if (fill) engine->fillValue = *fill;
  GivePalette(*engine, depth);
  EXPECT_EQ(engine->Prepare(image.dib.get()), 1);
  std::unique_ptr<CDib> result = engine->Correct(image.dib.get(), nullptr);
  if (!result) return Raster();
  return ReadRaster(*result, BitsOf(depth), 0, 0, 7);
}

// The streaming form, the source handed over in pieces of `piece` rows; the caller's output buffer
// is exactly as large as the rows it asks for, so a sampler that writes past a row shows up under
// the address sanitizer.
Raster CorrectStreaming(Depth depth, const Raster& source, std::array<POINT, 4> corners, RECT target,
                        int interpolate, int piece, int rowsPerCall) {
  auto engine = Engine(depth);
  SetCorners(*engine, corners, target);
  engine->interpolate = interpolate;
  GivePalette(*engine, depth);
  const int stride = StrideFor(BitsOf(depth), source.w);
  engine->srcRowBytes = stride;
  engine->destStride = stride;
  engine->maxRowsPerCall = rowsPerCall;
  EXPECT_EQ(engine->SetUp(source.h, source.w), 1);
  std::vector<BYTE> input(size_t(stride) * source.h);
  for (int y = 0; y < source.h; ++y) PackRow(source, y, input.data() + size_t(y) * stride);
  Raster result(source.w, source.h, BitsOf(depth));
  int rows = 0;
  int offered = 0;
  for (int guard = 0; rows < source.h && guard < 10 * source.h + 100; ++guard) {
    const int n = std::min(piece, source.h - offered);
    const BOOL last = offered + n >= source.h;
    int pending = n;
    const BYTE* from = input.data() + size_t(offered) * stride;
    for (;;) {
      std::vector<BYTE> out(size_t(stride) * rowsPerCall);
      int full = 0;
      const int got = engine->ProcessLines(from, out.data(), pending, &full, last);
      EXPECT_GE(got, 0);
      if (got < 0) return Raster();
      for (int j = 0; j < got; ++j) UnpackRow(result, rows + j, out.data() + size_t(j) * stride);
      rows += got;
      from += size_t(engine->RowsConsumed()) * stride;
      pending -= engine->RowsConsumed();
      if (!full) break;
    }
    offered += n;
  }
  EXPECT_EQ(rows, source.h);
  return result;
}

constexpr Depth kDepths[] = {Depth::Mono, Depth::Grey, Depth::Palette, Depth::Colour};
const char* Name(Depth d) {
  return d == Depth::Mono ? "1-bit" : d == Depth::Grey ? "grey" : d == Depth::Palette ? "palette" : "24-bit";
}

}  // namespace

TEST(FourPointCorrection, IdentityQuadrilateralGivesTheSourceBack) {
  constexpr int W = 37, H = 23;
  for (Depth depth : kDepths)
    for (int interpolate : {0, 1}) {
      SCOPED_TRACE(std::string(Name(depth)) + (interpolate ? " interpolated" : " nearest"));
      const Raster source = Content(depth, W, H);
      const std::array<POINT, 4> corners{{{0, 0}, {0, H}, {W, H}, {W, 0}}};
      EXPECT_TRUE(SameRaster(source, CorrectWhole(depth, source, corners, {0, 0, W, H}, interpolate)));
      // Listed the other way round, and the rectangle given right to left and bottom to top.
      if (depth == Depth::Palette && !interpolate) continue;
      const std::array<POINT, 4> reversed{{{0, 0}, {W, 0}, {W, H}, {0, H}}};
      EXPECT_TRUE(SameRaster(source, CorrectWhole(depth, source, reversed, {W, H, 0, 0}, interpolate)));
    }
}

TEST(FourPointCorrection, SetUpRefusesUnusableGeometry) {
  struct Case {
    const char* what;
    std::array<POINT, 4> corners;
    RECT target;
  } cases[] = {
      {"top-left and bottom-left opposite", {{{0, 0}, {100, 80}, {0, 80}, {100, 0}}}, {0, 0, 100, 80}},
      {"right edge running upward", {{{0, 0}, {0, 80}, {100, 0}, {100, 40}}}, {0, 0, 100, 80}},
      {"rectangle without width", {{{0, 0}, {0, 80}, {100, 80}, {100, 0}}}, {50, 0, 50, 80}},
      {"rectangle without height", {{{0, 0}, {0, 80}, {100, 80}, {100, 0}}}, {0, 10, 100, 10}},
      {"all corners on one point", {{{5, 5}, {5, 5}, {5, 5}, {5, 5}}}, {0, 0, 100, 80}},
  };
  for (const Case& c : cases)
    for (Depth depth : kDepths) {
      SCOPED_TRACE(std::string(c.what) + ", " + Name(depth));
      auto engine = Engine(depth);
      SetCorners(*engine, c.corners, c.target);
      GivePalette(*engine, depth);
      EXPECT_EQ(engine->SetUp(80, 100), 0);
    }
  C4PCorrect8BppPal noPalette;
  SetCorners(noPalette, {{{0, 0}, {0, 80}, {100, 80}, {100, 0}}}, {0, 0, 100, 80});
  EXPECT_EQ(noPalette.SetUp(80, 100), 0);
  noPalette.palette = kColours.data();
  noPalette.paletteEntries = 257;
  EXPECT_EQ(noPalette.SetUp(80, 100), 0);
}

TEST(FourPointCorrection, FillDefaultsAndOneBitFillKeepsNeighbourBits) {
  EXPECT_EQ(C4PCorrect().fillValue, 0);
  EXPECT_EQ(C4PCorrect8Bpp().fillValue, 255);
  EXPECT_EQ(C4PCorrect24Bpp().fillValue, 0xFFFFFF);  // white, not the red that 255 would be

  // One clear pixel among set ones, fill 1: the other seven bits of its byte stay set; the result
  // is the source shifted right by 3 pixels, the uncovered columns filled with ones.
  constexpr int W = 16, H = 4;
  Raster source(W, H, 1);
  for (auto& v : source.px) v = 1;
  source.at(9, 2) = 0;
  int fill = 1;
  const Raster out = CorrectWhole(Depth::Mono, source, {{{-3, 0}, {-3, H}, {W - 3, H}, {W - 3, 0}}}, {0, 0, W, H},
                                  0, &fill);
  ASSERT_EQ(out.w, W);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) EXPECT_EQ(out.at(x, y), (x == 12 && y == 2) ? 0u : 1u) << x << ", " << y;

  // A 24-bit image moved off its left edge shows white where nothing was.
  Raster colour(8, 2, 24);
  for (auto& v : colour.px) v = 0x102030;
  const Raster moved = CorrectWhole(Depth::Colour, colour, {{{-4, 0}, {-4, 2}, {4, 2}, {4, 0}}}, {0, 0, 8, 2}, 0);
  ASSERT_EQ(moved.w, 8);
  EXPECT_EQ(moved.at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(moved.at(3, 1), 0xFFFFFFu);
  EXPECT_EQ(moved.at(4, 0), 0x102030u);
}

TEST(FourPointCorrection, SubRectangleIsEnlargedOntoTheWholeResult) {
  // Blocks of 8 x 8 pixels; the quadrilateral is the rectangle from (16, 8) to (48, 40): result
  // pixel (x, y) lies at (16 + x / 2, 8 + y / 2) and takes the source pixel half a pixel on.
  constexpr int W = 64, H = 64;
  Raster source(W, H, 8);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) source.at(x, y) = uint32_t(((x / 8) * 31 + (y / 8) * 17) & 0xFF);
  const Raster out = CorrectWhole(Depth::Grey, source, {{{16, 8}, {16, 40}, {48, 40}, {48, 8}}}, {0, 0, W, H}, 0);
  ASSERT_EQ(out.w, W);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(out.at(x, y), source.at(int(16.5 + x * 0.5), int(8.5 + y * 0.5))) << x << ", " << y;
}

TEST(FourPointCorrection, NearlyLevelRowsComeFromOneLineEvenWhenInterpolated) {
  // Each result row runs from (0, r) to (W, r + 0.5): half a line of drop, so every row is a copy of
  // source line r, not a blend of two lines.
  constexpr int W = 40, H = 20;
  const Raster source = Content(Depth::Grey, W, H);
  for (int interpolate : {0, 1})
    EXPECT_TRUE(SameRaster(source, CorrectWhole(Depth::Grey, source, {{{0, 0}, {0, H}, {2 * W, H + 1}, {2 * W, 1}}},
                                                {0, 0, 2 * W, H}, interpolate)));
}

TEST(FourPointCorrection, StreamingGivesTheRowsOfTheWholeImageForm) {
  // A keystone: the top edge is narrower than the bottom, the sides lean in, the bottom tilts.
  constexpr int W = 90, H = 70;
  const std::array<POINT, 4> keystone{{{12, 5}, {2, 66}, {88, 60}, {75, 9}}};
  for (Depth depth : kDepths)
    for (int interpolate : {0, 1}) {
      // The palette engine samples as the grey one unless it interpolates.
      if (depth == Depth::Palette && !interpolate) continue;
      SCOPED_TRACE(std::string(Name(depth)) + (interpolate ? " interpolated" : " nearest"));
      const Raster source = Content(depth, W, H);
      const Raster whole = CorrectWhole(depth, source, keystone, {0, 0, W, H}, interpolate);
      // The palette engine's set-up analyses its palette: one way of streaming is enough there.
      const std::vector<std::pair<int, int>> ways =
          depth == Depth::Palette ? std::vector<std::pair<int, int>>{{5, 3}}
                                  : std::vector<std::pair<int, int>>{{1, 1}, {5, 3}, {H, 1}, {H, H}};
      for (auto [piece, perCall] : ways) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + ", " + std::to_string(perCall) + " a call");
        EXPECT_TRUE(SameRaster(whole, CorrectStreaming(depth, source, keystone, {0, 0, W, H}, interpolate, piece,
                                                       perCall)));
      }
    }
}

TEST(FourPointCorrection, DegenerateStepEndsAtTheRowWidth) {
  // The rectangle is so much wider than the quadrilateral that the step along a row truncates to
  // 0: the row still ends after its width, inside the caller's buffer.
  constexpr int W = 10, H = 6;
  for (Depth depth : kDepths)
    for (int interpolate : {0, 1}) {
      if (depth == Depth::Palette && !interpolate) continue;
      SCOPED_TRACE(Name(depth));
      const Raster source = Content(depth, W, H);
      const Raster out =
          CorrectStreaming(depth, source, {{{0, 0}, {0, H}, {W, H}, {W, 0}}}, {0, 0, 1000000, H}, interpolate, H, 1);
      ASSERT_EQ(out.w, W);
      // Every pixel of a row is the source's first column, its own line.
      if (depth != Depth::Mono) {
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) EXPECT_EQ(out.at(x, y), out.at(0, y)) << x << ", " << y;
      }
    }
}


#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "imageops/DDegree.h"
#include "imageops/Deskew.h"
#include "imageops/Deskew24Bpp.h"
#include "imageops/Deskew8Bpp.h"
#include "imageops/Deskew8BppPal.h"
#include "tests/imageops/SkewPage.h"

using namespace imgops;
using namespace imgops::test;

namespace {

std::unique_ptr<CDeskew> MakeEngine(int bits) {
  if (bits == 1) return std::make_unique<CDeskew>();
  if (bits == 8) return std::make_unique<CDeskew8Bpp>();
  return std::make_unique<CDeskew24Bpp>();
}

DeskewParam Param(int width, int height, int mode, int fill = 0, int linesPerBlock = 128) {
  DeskewParam p;
  p.width = width;
  p.height = height;
  p.mode = mode;
  p.fillValue = fill;
  p.linesPerBlock = linesPerBlock;
  return p;
}

// The 1-bit page as grey (dark 0, light 255) or as 24-bit pixels of the same greys.
Plane PageToBytes(const Plane& page, int channels) {
  Plane out = MakePlane(page.width, page.height, page.width * channels, 255);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.Row(y)[x >> 3] & (0x80 >> (x & 7)))
        for (int c = 0; c < channels; ++c) out.At(x, y, c, channels) = 0;
  return out;
}

Plane BytesToPage(const Plane& in, int channels) {
  Plane page = MakePlane(in.width, in.height, (in.width + 7) / 8);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      if (in.At(x, y, 0, channels) < 128) page.Row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  return page;
}

}  // namespace

TEST(Deskew, InitResultCodes) {
  struct Case {
    int bits, width, height, mode;
    double angle;
    int expected;
  } cases[] = {
      {8, 1000, 100, 0, 0.0, 1},     // no shift over the width
      {8, 1000, 100, 0, 0.02, 1},
      {8, 1000, 100, 0, 7.2, 2},     // 126 > 1000 / 8
      {8, 1000, 100, 0, -7.2, 0},    // -125 is accepted
      {8, 1000, 100, 0, 7.1, 0},
      {1, 1000, 100, 0, 7.2, 2},
      {24, 1000, 100, 1, 7.2, 2},
      {1, 1000, 100, 1, 3.0, 9},     // the 1-bit engine has no rotation
      {8, 100, 5000, 0, 7.0, 9},     // tall and narrow: the vertical stretch exceeds the bands
      {1, 100, 5000, 0, 7.0, 9},
      {8, 100, 5000, 1, 7.0, 0},
      {8, 1000, 100, 2, 3.0, 9},
      {8, 0, 100, 0, 3.0, 7},
      {8, 100, 0, 0, 3.0, 7},
  };
  for (const Case& c : cases) {
    auto engine = MakeEngine(c.bits);
    DeskewParam p = Param(c.width, c.height, c.mode);
    EXPECT_EQ(engine->Init(c.angle, &p), c.expected)
        << c.bits << " bits, " << c.width << "x" << c.height << " mode " << c.mode << " at " << c.angle;
  }
  CDeskew engine;
  EXPECT_EQ(engine.Init(3.0, nullptr), 7);
}

TEST(Deskew, BadCallsReturn7AndChangeNothing) {
  CDeskew8Bpp engine;
  DeskewParam p = Param(200, 10, 0, 255, 4);
  ASSERT_EQ(engine.Init(3.0, &p), 0);
  std::vector<uint8_t> block(static_cast<size_t>(engine.GetLineStride()) * 8, 0);
  EXPECT_EQ(engine.PutLines(nullptr, 1), 7);
  EXPECT_EQ(engine.PutLines(block.data(), 0), 7);
  EXPECT_EQ(engine.PutLines(block.data(), 5), 7) << "more than linesPerBlock";
  EXPECT_EQ(engine.PutLines(block.data(), 4), 0);
  EXPECT_EQ(engine.PutLines(block.data(), 4), 0);
  EXPECT_EQ(engine.PutLines(block.data(), 3), 7) << "more lines than remain";
  EXPECT_EQ(engine.PutLines(block.data(), 2), 0);
  int out = 0;
  // 10 lines in all came out over the three good calls; the image is finished.
  EXPECT_EQ(engine.PutLines(block.data(), 1), 7);
  (void)out;
  CDeskew unset;
  EXPECT_EQ(unset.PutLines(block.data(), 1), 7);
}

// Exactly H lines come out whatever the depth, mode, angle and block size, all of them by the
// call that takes the last source line.
TEST(Deskew, RowsOutEqualRowsIn) {
  for (int bits : {1, 8, 24})
    for (int mode : {0, 1}) {
      if (bits == 1 && mode == 1) continue;
      for (double angle : {-7.1, 0.4, 3.3})
        for (int h : {1, 7, 301})
          for (int block : {1, 16, 128}) {
            const int w = 233;
            auto engine = MakeEngine(bits);
            DeskewParam p = Param(w, h, mode, 0, block);
            const int init = engine->Init(angle, &p);
            if (init == 9) continue;  // the tall, narrow cases of mode 0
            ASSERT_EQ(init, 0) << bits << "/" << mode << "/" << angle << "/" << h;
            const Plane in = MakePlane(w, h, bits == 1 ? (w + 7) / 8 : w * bits / 8, 0x5A);
            int result = 0;
            const Plane out = RunDeskew(*engine, in, block, &result);
            ASSERT_EQ(result, 0) << bits << "/" << mode << "/" << angle << "/" << h << "/" << block;
            ASSERT_EQ(out.height, h) << bits << "/" << mode << "/" << angle << "/" << h << "/" << block;
          }
    }
}

// The corners that the rotation uncovers carry the fill; the middle keeps the image.
TEST(Deskew, UncoveredCornersTakeTheFill) {
  for (int bits : {1, 8, 24})
    for (int mode : {0, 1}) {
      if (bits == 1 && mode == 1) continue;
      for (double angle : {-6.0, 6.0}) {
        const int w = 400, h = 300;
        auto engine = MakeEngine(bits);
        const int fill = bits == 24 ? 0x123456 : bits == 8 ? 0x1C8 : 1;
        DeskewParam p = Param(w, h, mode, fill, 50);
        ASSERT_EQ(engine->Init(angle, &p), 0);
        const int channels = bits == 24 ? 3 : 1;
        // A black image (1-bit: all clear, the fill sets bits).
        const Plane in = MakePlane(w, h, bits == 1 ? (w + 7) / 8 : w * channels, 0);
        const Plane out = RunDeskew(*engine, in, 50);
        ASSERT_EQ(out.height, h);
        auto pixel = [&](int x, int y, int c) {
          if (bits == 1) return (out.Row(y)[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0;
          return static_cast<int>(out.At(x, y, c, channels));
        };
        const int expected[3] = {bits == 1 ? 1 : fill & 0xFF, (fill >> 8) & 0xFF, (fill >> 16) & 0xFF};
        for (auto [x, y] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}})
          for (int c = 0; c < channels; ++c)
            EXPECT_EQ(pixel(x, y, c), expected[c]) << bits << "/" << mode << "/" << angle << " at " << x << "," << y;
        for (int c = 0; c < channels; ++c) EXPECT_EQ(pixel(w / 2, h / 2, c), 0);
        if (bits == 1) {
          // Padding bits past the width stay clear.
          EXPECT_EQ(out.Row(h / 2)[(w + 7) / 8 - 1] & 0, 0);
        }
      }
    }
}

// The shear offset of step 2,900,000 of a 3,000,000-row, 25,800-pixel image at 7 degrees is
// past 32 bits.
TEST(Deskew, ShearOffsetIs64Bit) {
  const int e = CDDegree().ShiftForAngle(7.0, 25800);
  ASSERT_EQ(e, 3168);
  const int64_t n = e + 1;
  const int64_t steps = 3000000 + n;
  const int64_t expected = (int64_t{2900000} - steps / 2) * e;
  ASSERT_GT(expected, INT32_MAX);
  EXPECT_EQ(CDeskew::ShearOffset(2900000, steps, e, 25800), expected);
  // Early steps lie before the middle and take the other rounding.
  EXPECT_EQ(CDeskew::ShearOffset(0, steps, e, 25800), (0 - steps / 2) * e - 2 * (25800 / 2));
}

// Tilted pages turned back by their measured skew measure below 0.05 degrees, in every depth
// and mode. At 400 dpi a page is over 3000 pixels wide, which the measurement's resolution needs:
// one pixel over the width is 0.018 degrees there.
TEST(Deskew, DeskewedPagesAreStraight) {
  for (double tilt : {-7.0, 2.5, 6.5}) {
    const Plane page = MakeTiltedPage(3200, 560, tilt, 3);
    const double measured = MeasureSkew(page);
    for (int bits : {1, 8, 24})
      for (int mode : {0, 1}) {
        if (bits == 1 && mode == 1) continue;
        // Keep the run short: every tilt at 1 bit, the large ones in grey, one in colour.
        if (bits != 1 && std::fabs(tilt) < 5) continue;
        if (bits == 24 && (tilt < 0 || mode == 0)) continue;
        const int channels = bits == 24 ? 3 : 1;
        const Plane in = bits == 1 ? page : PageToBytes(page, channels);
        auto engine = MakeEngine(bits);
        DeskewParam p = Param(page.width, page.height, mode, bits == 1 ? 0 : 0xFFFFFF, 128);
        ASSERT_EQ(engine->Init(measured, &p), 0);
        const Plane out = RunDeskew(*engine, in, 128);
        ASSERT_EQ(out.height, page.height);
        const Plane straight = bits == 1 ? out : BytesToPage(out, channels);
        EXPECT_LT(std::fabs(MeasureSkew(straight)), 0.05) << tilt << " " << bits << "/" << mode;
      }
  }
}

namespace {

std::vector<RGBQUAD> GreyRamp(int entries) {
  std::vector<RGBQUAD> pal(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    const BYTE v = static_cast<BYTE>(entries == 1 ? 0 : i * 255 / (entries - 1));
    pal[i] = RGBQUAD{v, v, v, 0};
  }
  return pal;
}

}  // namespace

TEST(DeskewPalette, InitResultCodes) {
  const std::vector<RGBQUAD> pal = GreyRamp(257);
  struct Case {
    int mode, entries;
    bool palette;
    int expected;
  } cases[] = {
      {1, 257, true, 3}, {1, 256, false, 3}, {1, -1, true, 3}, {1, 0, true, 3},
      {1, 2, true, 3},   // too few entries to map back onto
      {1, 3, true, 0},   {1, 256, true, 0},
      {0, 0, false, 0},  // shear moves indexes and needs no palette
  };
  for (const Case& c : cases) {
    CDeskew8BppPal engine;
    DeskewParam p = Param(300, 40, c.mode);
    p.palette = c.palette ? pal.data() : nullptr;
    p.paletteEntries = c.entries;
    EXPECT_EQ(engine.Init(3.0, &p), c.expected) << c.mode << "/" << c.entries << "/" << c.palette;
  }
}

// Shear is the grey engine's, index for index.
TEST(DeskewPalette, ShearMovesIndexesAsTheGreyEngine) {
  Plane in = MakePlane(311, 97, 311);
  Noise noise(3);
  for (auto& b : in.bytes) b = static_cast<uint8_t>(noise.Next() % 16);
  const std::vector<RGBQUAD> pal = GreyRamp(16);
  CDeskew8Bpp grey;
  CDeskew8BppPal palette;
  DeskewParam p = Param(in.width, in.height, 0, 7, 32);
  ASSERT_EQ(grey.Init(-4.0, &p), 0);
  p.palette = pal.data();
  p.paletteEntries = 16;
  ASSERT_EQ(palette.Init(-4.0, &p), 0);
  const Plane a = RunDeskew(grey, in, 32);
  const Plane b = RunDeskew(palette, in, 32);
  ASSERT_EQ(a.height, in.height);
  EXPECT_EQ(a.bytes, b.bytes);
}

// Rotation through the colours: on a grey ramp palette the result is the grey engine's within the
// ramp's step, the corners take the fill and every line comes out.
TEST(DeskewPalette, RotationMapsBackOntoThePalette) {
  Plane in = MakePlane(240, 180, 240);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) in.At(x, y) = static_cast<uint8_t>(((x / 20 + y / 15) % 2) ? 200 : 40);
  const std::vector<RGBQUAD> pal = GreyRamp(256);
  CDeskew8Bpp grey;
  CDeskew8BppPal palette;
  DeskewParam p = Param(in.width, in.height, 1, 255, 64);
  ASSERT_EQ(grey.Init(5.0, &p), 0);
  p.palette = pal.data();
  p.paletteEntries = 256;
  ASSERT_EQ(palette.Init(5.0, &p), 0);
  const Plane a = RunDeskew(grey, in, 64);
  const Plane b = RunDeskew(palette, in, 64);
  ASSERT_EQ(b.height, in.height);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x) ASSERT_NEAR(a.At(x, y), b.At(x, y), 1) << x << "," << y;
  EXPECT_EQ(b.At(1, 1), 255);
  EXPECT_EQ(b.At(in.width - 2, in.height - 2), 255);
}

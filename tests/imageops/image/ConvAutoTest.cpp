// Automatic binarisation of grey and colour images into 1-bit images.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "imageops/image/ConvAuto.h"
#include "tests/image/MonoPage.h"
#include "tests/image/Raster.h"
#include "tests/imageops/image/Fixtures.h"

using imgops::CConvAuto;
using imgops::CConvAuto24Bpp;
using monotest::Page;

using optest::GreyRamp;

namespace {

std::unique_ptr<CDib8Bpp> Grey(const Raster& r, const RGBQUAD* palette = nullptr) {
  auto dib = std::make_unique<CDib8Bpp>();
  const auto ramp = GreyRamp();
  EXPECT_EQ(dib->Create(r.w, r.h, palette ? palette : ramp.data(), 0, 0, 0, 0, 0, 0), 1);
  WriteRaster(*dib, r, 0, 64, r.h);
  dib->EndAccess(1);
  return dib;
}

Raster Draw(int w, int h, const std::function<uint32_t(int, int)>& value) {
  Raster r(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.at(x, y) = value(x, y);
  return r;
}

// Runs the converter into a new 1-bit image and reads it back; bit 1 is black.
Page Binarise(CConvAuto& conv, CDib& source, BOOL expect = TRUE) {
  CDibMono mono;
  EXPECT_EQ(mono.Create(source.GetWidth(), source.GetHeight(), monotest::kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  EXPECT_EQ(conv.Convert(&source, &mono, nullptr), expect);
  mono.EndAccess(1);
  return Page::Read(mono);
}

int64_t CountMismatches(const Page& page, const std::function<bool(int, int)>& black) {
  int64_t wrong = 0;
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x) wrong += page.Get(x, y) != black(x, y);
  return wrong;
}

// A page lit unevenly: the paper darkens from 235 to 125 across it, the ink stays 90 below the
// paper, so no single threshold separates ink from paper everywhere.
constexpr int kInkDrop = 90;
bool IsInk(int x, int y) { return (x + y) % 37 < 3 || (x / 9 + y / 13) % 17 == 0; }
uint32_t LitPage(int w, int x, int y) {
  const int paper = 235 - 110 * x / w;
  return uint32_t(IsInk(x, y) ? paper - kInkDrop : paper);
}

}  // namespace

TEST(ConvAuto, FollowsUnevenLightingWhereOneThresholdCannot) {
  for (const SIZE size : {SIZE{400, 300}, SIZE{312, 212}, SIZE{333, 257}}) {
    SCOPED_TRACE(size.cx);
    const int w = int(size.cx), h = int(size.cy);
    auto dib = Grey(Draw(w, h, [&](int x, int y) { return LitPage(w, x, y); }));
    CConvAuto conv;
    const Page page = Binarise(conv, *dib);
    EXPECT_TRUE(conv.multiLevel);
    // The dim half, whose paper is darker than the ink of the bright half, comes out clean; the
    // block criterion leaves some light ink of the bright half white.
    int64_t dimWrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = w / 2; x < w; ++x) dimWrong += page.Get(x, y) != IsInk(x, y);
    EXPECT_LT(dimWrong, int64_t(w) * h / 400);
    EXPECT_LT(CountMismatches(page, IsInk), int64_t(w) * h / 16);
  }
}

TEST(ConvAuto, TwoValuesSplitDirectly) {
  // Palette entries chosen so that the darker index is the higher one.
  auto palette = GreyRamp();
  palette[7] = RGBQUAD{220, 220, 220, 0};
  palette[9] = RGBQUAD{30, 30, 30, 0};
  for (const SIZE size : {SIZE{1, 1}, SIZE{100, 100}, SIZE{101, 101}, SIZE{240, 130}}) {
    SCOPED_TRACE(size.cx);
    const int w = int(size.cx), h = int(size.cy);
    auto dark = [](int x, int y) { return (x * 3 + y) % 5 == 0; };
    auto dib = Grey(Draw(w, h, [&](int x, int y) { return dark(x, y) ? 9u : 7u; }), palette.data());
    CConvAuto conv;
    const Page page = Binarise(conv, *dib);
    EXPECT_FALSE(conv.multiLevel);
    EXPECT_EQ(CountMismatches(page, dark), 0);
  }
}

TEST(ConvAuto, OneValueInAnalysedAreaSplitsByItsGrey) {
  // The analysed area holds one value; the outer band holds another at (3, 3).
  struct Case {
    uint32_t inner, outer;
    bool innerBlack;
  } cases[] = {{60, 250, true}, {200, 10, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.inner);
    auto dib = Grey(Draw(160, 170, [&](int x, int y) { return x == 3 && y == 3 ? k.outer : k.inner; }));
    CConvAuto conv;
    const Page page = Binarise(conv, *dib);
    EXPECT_FALSE(conv.multiLevel);
    EXPECT_EQ(CountMismatches(page, [&](int x, int y) { return (x == 3 && y == 3) != k.innerBlack; }), 0);
  }
}

TEST(ConvAuto, SmallImagesUseOneThresholdOverTheWhole) {
  // Too small for the grid in one direction or both: a dark stroke on a light ramp.
  for (const SIZE size : {SIZE{100, 100}, SIZE{100, 400}, SIZE{400, 60}, SIZE{3, 2}}) {
    SCOPED_TRACE(size.cx * 1000 + size.cy);
    const int w = int(size.cx), h = int(size.cy);
    auto ink = [](int x, int y) { return (x + y) % 7 == 0; };
    auto dib = Grey(Draw(w, h, [&](int x, int y) { return ink(x, y) ? 20u + (x + y) % 3 : 200u + (x * y) % 5; }));
    CConvAuto conv;
    const Page page = Binarise(conv, *dib);
    EXPECT_TRUE(conv.multiLevel);
    EXPECT_EQ(CountMismatches(page, ink), 0);
  }
}

TEST(ConvAuto, FlatPageTakesMidpointOfDarkestAndLightest) {
  // Every block holds the same two greys in a fine checker except for one slightly darker dot:
  // the thresholds come out the same everywhere, dark pixels black.
  auto dib = Grey(Draw(300, 220, [](int x, int y) {
    if (x == 150 && y == 110) return 70u;
    return (x + y) % 2 ? 80u : 160u;
  }));
  CConvAuto conv;
  const Page page = Binarise(conv, *dib);
  EXPECT_TRUE(conv.multiLevel);
  EXPECT_EQ(CountMismatches(page, [](int x, int y) { return (x == 150 && y == 110) || (x + y) % 2; }), 0);
}

TEST(ConvAuto, VeryWidePageIsCoveredToItsLastColumn) {
  const int w = 70000, h = 104;
  auto ink = [](int x, int y) { return x % 50 < 4 && y > 10 && y < 90; };
  auto dib = Grey(Draw(w, h, [&](int x, int y) { return ink(x, y) ? 30u + x % 3 : 210u + y % 4; }));
  CConvAuto conv;
  const Page page = Binarise(conv, *dib);
  int64_t wrongPast = 0, wrongAll = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool bad = page.Get(x, y) != ink(x, y);
      wrongAll += bad;
      wrongPast += bad && x >= 65535;
    }
  EXPECT_EQ(wrongPast, 0);
  EXPECT_EQ(wrongAll, 0);
}

TEST(ConvAuto, ColourPageThroughGreys) {
  const int w = 260, h = 210;
  CDib24Bpp dib;
  ASSERT_EQ(dib.Create(w, h, nullptr, 0, 0, 0, 0, 0, 0), 1);
  Raster r(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t g = LitPage(w, x, y);
      // Blue-tinted paper, the same grey after weighting.
      r.at(x, y) = std::min(255u, g + 8) | g << 8 | uint32_t(std::max(0, int(g) - 3)) << 16;
    }
  WriteRaster(dib, r, 0, 64, h);
  dib.EndAccess(1);
  CConvAuto24Bpp conv;
  const Page page = Binarise(conv, dib);
  EXPECT_TRUE(conv.multiLevel);
  EXPECT_LT(CountMismatches(page, IsInk), int64_t(w) * h / 16);

  // Two colours only: the darker becomes black.
  CDib24Bpp two;
  ASSERT_EQ(two.Create(150, 120, nullptr, 0, 0, 0, 0, 0, 0), 1);
  Raster t(150, 120, 24);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 150; ++x) t.at(x, y) = (x / 5 + y) % 3 ? 0x00C0FFu : 0x402000u;
  WriteRaster(two, t, 0, 64, 120);
  two.EndAccess(1);
  CConvAuto24Bpp split;
  const Page bits = Binarise(split, two);
  EXPECT_FALSE(split.multiLevel);
  EXPECT_EQ(CountMismatches(bits, [](int x, int y) { return (x / 5 + y) % 3 == 0; }), 0);
}

TEST(ConvAuto, AutoLevelZeroMakesMoreBlack) {
  const int w = 300, h = 240;
  auto dib = Grey(Draw(w, h, [&](int x, int y) { return LitPage(w, x, y) + uint32_t((x * 7 + y * 3) % 11); }));
  auto blacks = [](const Page& p) {
    int64_t n = 0;
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) n += p.Get(x, y);
    return n;
  };
  CConvAuto neutral, low;
  low.autoLevel = 0;
  const int64_t atNeutral = blacks(Binarise(neutral, *dib));
  const int64_t atLow = blacks(Binarise(low, *dib));
  EXPECT_GT(atLow, atNeutral);
}

TEST(ConvAuto, ImageWithoutContentFails) {
  CDib8Bpp empty;
  CDibMono mono;
  CConvAuto conv;
  EXPECT_EQ(conv.Convert(&empty, &mono, nullptr), FALSE);
  EXPECT_EQ(conv.Convert(nullptr, &mono, nullptr), FALSE);
}

// Skew detection, deskew and speck removal of 1-bit images through the class.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "image/DibMono.h"
#include "image/NotSupportedException.h"
#include "tests/image/MonoPage.h"
#include "tests/imageops/SkewPage.h"

using img::CDibMono;
using monotest::kWhiteBlack;
using monotest::Page;

namespace {

// The tilted text pages of the engine tests, as a 1-bit page.
Page TiltedPage(int width, int height, double degrees) {
  const imgops::test::Plane plane = imgops::test::MakeTiltedPage(width, height, degrees);
  Page page(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((plane.Row(y)[x / 8] >> (7 - x % 8)) & 1) page.Set(x, y);
  return page;
}

}  // namespace

TEST(DibMonoEngines, DetectsSkewAndDeskews) {
  for (double degrees : {-7.0, 1.0, 7.0}) {
    Page page = TiltedPage(2400, 800, degrees);
    auto dib = page.Image();
    ASSERT_TRUE(dib);
    double angle = 99;
    ASSERT_EQ(dib->DetectSkew(&angle, nullptr), 1);
    EXPECT_NEAR(angle, degrees, 0.05) << degrees;
    auto straight = dib->Deskew(angle, 0, nullptr);
    ASSERT_TRUE(straight);
    EXPECT_EQ(straight->GetWidth(), 2400);
    EXPECT_EQ(straight->GetHeight(), 800);
    double after = 99;
    ASSERT_EQ(static_cast<CDibMono&>(*straight).DetectSkew(&after, nullptr), 1);
    EXPECT_LT(std::fabs(after), 0.05) << degrees;
  }
  // An angle too small to move a pixel is the engine's refusal, reported as such.
  Page page = TiltedPage(800, 600, 0.0);
  auto dib = page.Image();
  double angle = 99;
  ASSERT_EQ(dib->DetectSkew(&angle, nullptr), 1);
  EXPECT_NEAR(angle, 0.0, 0.05);
  EXPECT_THROW(dib->Deskew(0.0, 0, nullptr), img::CNotSupportedException);
}

TEST(DibMonoEngines, SkewOfANegativeImageLooksForTheInk) {
  // Stored inverted: the ink reads back as 1 through the inversion, and GetForeValue stays 1.
  Page page = TiltedPage(1600, 1200, 3.0);
  auto dib = page.Image(1);
  ASSERT_TRUE(dib);
  dib->ToggleNegative();  // show the ink again: now the pixels hold 0 for ink and reads invert
  double angle = 99;
  ASSERT_EQ(dib->DetectSkew(&angle, nullptr), 1);
  EXPECT_NEAR(angle, 3.0, 0.05);
}

TEST(DibMonoEngines, DespeckleRemovesSinglePixelsAndKeepsPairs) {
  Page page(64, 40);
  page.Set(10, 10);                    // a speck
  page.Set(30, 20), page.Set(31, 20);  // a 2 x 1 pair
  for (int x = 5; x < 60; ++x) page.Set(x, 35);  // a line
  auto dib = page.Image();
  auto clean = dib->Despeckle(1, nullptr, 0);
  ASSERT_TRUE(clean);
  ASSERT_EQ(clean->GetHeight(), 40);
  Page out = Page::Read(*clean);
  EXPECT_FALSE(out.Get(10, 10));
  EXPECT_TRUE(out.Get(30, 20));
  EXPECT_TRUE(out.Get(31, 20));
  for (int x = 5; x < 60; ++x) EXPECT_TRUE(out.Get(x, 35)) << x;
  auto wider = dib->Despeckle(2, nullptr, 0);
  Page out2 = Page::Read(*wider);
  EXPECT_FALSE(out2.Get(30, 20));
  EXPECT_TRUE(out2.Get(20, 35));
  // The source is untouched.
  Page again = Page::Read(*dib);
  EXPECT_TRUE(again.Get(10, 10));
}

TEST(DibMonoEngines, RefusalsAreReported) {
  CDibMono writing;
  ASSERT_EQ(writing.Create(32, 8, kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  double angle = 5;
  EXPECT_EQ(writing.DetectSkew(&angle, nullptr), 0);  // still open for writing
  EXPECT_EQ(angle, 5);
  EXPECT_THROW(writing.Deskew(1.0, 0, nullptr), img::CNotSupportedException);
  Page page(64, 64);
  auto dib = page.Image();
  EXPECT_THROW(dib->Deskew(30.0, 0, nullptr), img::CNotSupportedException);
  // The image stays usable afterwards.
  EXPECT_EQ(dib->BeginAccess(0, 0), 1);
  dib->EndAccess(1);
}

// Results against peer implementations: ImageMagick for the window mean and the unsharp mask,
// Leptonica for skew detection. Each case skips when its peer is missing.

#include <gtest/gtest.h>


#include "imageops/Mean8Bpp.h"
#include "imageops/UnsharpMask.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/imageops/SkewPage.h"

// Last: Leptonica defines TRUE and FALSE as macros, which our own headers declare as constants.
#ifdef KELDA_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

using namespace imgops;
using namespace imgops::test;

namespace {

Plane RandomGrey(int w, int h, uint32_t seed) {
  Plane p = MakePlane(w, h, w);
  Noise noise(seed);
  for (auto& b : p.bytes) b = static_cast<uint8_t>(noise.Next());
  return p;
}

// The plane through ImageMagick with the given operation; grey bytes, top row first.
Bytes ThroughImageMagick(const Plane& in, const std::vector<std::string>& operation) {
  flt::test::ScratchDir dir;
  flt::test::RgbImage image;
  image.width = static_cast<uint32_t>(in.width);
  image.height = static_cast<uint32_t>(in.height);
  for (int y = 0; y < in.height; ++y)
    for (int x = 0; x < in.width; ++x)
      for (int c = 0; c < 3; ++c) image.rgb.push_back(in.At(x, y));
  const std::string pnm = flt::test::MakePnm(image, true);
  const std::string path = dir.File("in.pgm");
  flt::test::WriteAll(path, Bytes(pnm.begin(), pnm.end()));
  // One thread: the start-up of its thread pool costs more than these small images.
  std::vector<std::string> argv{"convert", "-limit", "thread", "1", path};
  argv.insert(argv.end(), operation.begin(), operation.end());
  argv.insert(argv.end(), {"-depth", "8", "pgm:-"});
  std::string out;
  if (!flt::test::RunTool(argv, &out)) return {};
  flt::test::RgbImage result;
  if (!flt::test::ParsePnm(out, &result)) return {};
  Bytes grey;
  for (size_t i = 0; i < result.rgb.size(); i += 3) grey.push_back(result.rgb[i]);
  return grey;
}

}  // namespace

TEST(PeerImageMagick, MeanEqualsStatisticMean) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const Plane in = RandomGrey(41, 29, 17);
  CMean8Bpp mean(1);
  ASSERT_EQ(mean.Init(in.width, in.height, in.stride, nullptr, 0, 5), 1);
  const Plane ours = StreamRows(in, [&](uint8_t* r, int n) { return mean.ProcessLines(r, n); });
  const Bytes theirs = ThroughImageMagick(in, {"-statistic", "Mean", "5x5"});
  ASSERT_EQ(theirs.size(), static_cast<size_t>(in.width * in.height));
  for (int y = 2; y < in.height - 2; ++y)
    for (int x = 2; x < in.width - 2; ++x)
      ASSERT_NEAR(ours.At(x, y), theirs[static_cast<size_t>(y * in.width + x)], 1) << x << "," << y;
}

TEST(PeerImageMagick, UnsharpMaskEqualsItsConvolution) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const Plane in = RandomGrey(37, 23, 23);
  CUnsharpMask8BppCalc mask;
  ASSERT_EQ(mask.Init(in.width, in.height, in.stride), 1);
  Plane ours = in;
  ASSERT_EQ(mask.Run(ours.bytes.data(), in.height, in.height), in.height);
  // (10C - L - R - U - D) / 6
  const Bytes theirs = ThroughImageMagick(
      in, {"-morphology", "Convolve",
           "3x3: 0,-0.16666667,0 -0.16666667,1.66666667,-0.16666667 0,-0.16666667,0"});
  ASSERT_EQ(theirs.size(), static_cast<size_t>(in.width * in.height));
  for (int y = 1; y < in.height - 1; ++y)
    for (int x = 1; x < in.width - 1; ++x)
      ASSERT_NEAR(ours.At(x, y), theirs[static_cast<size_t>(y * in.width + x)], 1) << x << "," << y;
}

#ifdef KELDA_HAVE_LEPTONICA
namespace {

PIX* ToPix(const Plane& page) {
  PIX* pix = pixCreate(page.width, page.height, 1);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.Row(y)[x >> 3] & (0x80 >> (x & 7))) pixSetPixel(pix, x, y, 1);
  return pix;
}

}  // namespace

TEST(PeerLeptonica, FindSkewAgrees) {
  for (double tilt = -7; tilt <= 7; tilt += 1.75) {
    const Plane page = MakeTiltedPage(1600, 1000, tilt, static_cast<uint32_t>(tilt * 10 + 100));
    PIX* pix = ToPix(page);
    l_float32 angle = 0, conf = 0;
    // pixFindSkew with its defaults, but a sweep of 8 degrees: its own 7 puts the pages at +-7
    // on the sweep's edge, where it gives up.
    const int failed = pixFindSkewSweepAndSearch(pix, &angle, &conf, 4, 2, 8.0f, 1.0f, 0.01f);
    pixDestroy(&pix);
    ASSERT_EQ(failed, 0) << tilt;
    // Leptonica gives the angle that turns the page straight, ours the page's own slope.
    EXPECT_NEAR(MeasureSkew(page), -angle, 0.1) << tilt << " confidence " << conf;
  }
}
#endif

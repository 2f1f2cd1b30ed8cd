// Four-point correction against Leptonica's bilinear map, and a join without cut against
// ImageMagick's composite of the two images on the canvas.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "image/Dib8Bpp.h"
#include "imageops/image/4PCorrect.h"
#include "imageops/image/Docking.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/image/Raster.h"
#include "tests/imageops/image/Fixtures.h"

#ifdef KELDA_HAVE_LEPTONICA
#include <leptonica/allheaders.h>
#endif

using namespace imgops;

using optest::GreyRamp;

namespace {

std::unique_ptr<CDib8Bpp> Grey(const Raster& r) {
  const auto ramp = GreyRamp();
  auto dib = std::make_unique<CDib8Bpp>();
  EXPECT_EQ(dib->Create(r.w, r.h, ramp.data(), 0, 0, 0, 0, 0, 0), 1);
  WriteRaster(*dib, r, 0, 32, r.h);
  dib->EndAccess(1);
  return dib;
}

Raster Chart(int w, int h) {
  Raster r(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.at(x, y) = uint32_t(((x / 6 + y / 9) % 2) ? 40 + (x * 3 + y) % 60 : 200 + (x + y) % 50);
  return r;
}

std::string Pgm(const Raster& r) {
  std::string s = "P5\n" + std::to_string(r.w) + " " + std::to_string(r.h) + "\n255\n";
  for (uint32_t v : r.px) s.push_back(char(v));
  return s;
}

}  // namespace

#ifdef KELDA_HAVE_LEPTONICA
TEST(FourPointPeer, NearestParallelogramMatchesLeptonicaBilinearSampling) {
  constexpr int W = 237, H = 181;
  const Raster source = Chart(W, H);
  auto dib = Grey(source);
  // A parallelogram leaning right, onto the whole result (sizes that make few exact half-pixel
  // positions, where the two roundings may part).
  const POINT tl{31, 19}, bl{11, 161}, br{203, 172}, tr{223, 30};
  C4PCorrect8Bpp engine;
  engine.corners[0] = tl, engine.corners[1] = bl, engine.corners[2] = br, engine.corners[3] = tr;
  engine.targetRect = RECT{0, 0, W, H};
  ASSERT_EQ(engine.Prepare(dib.get()), 1);
  auto result = engine.Correct(dib.get(), nullptr);
  ASSERT_TRUE(result);
  const Raster ours = ReadRaster(*result, 8, 0, 0, 32);

  PIX* pix = pixCreate(W, H, 8);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) pixSetPixel(pix, x, y, source.at(x, y));
  PTA* ptad = ptaCreate(4);
  PTA* ptas = ptaCreate(4);
  ptaAddPt(ptad, 0, 0), ptaAddPt(ptas, float(tl.x), float(tl.y));
  ptaAddPt(ptad, W, 0), ptaAddPt(ptas, float(tr.x), float(tr.y));
  ptaAddPt(ptad, 0, H), ptaAddPt(ptas, float(bl.x), float(bl.y));
  ptaAddPt(ptad, W, H), ptaAddPt(ptas, float(br.x), float(br.y));
  PIX* peer = pixBilinearSampledPta(pix, ptad, ptas, L_BRING_IN_WHITE);
  ASSERT_NE(peer, nullptr);
  int64_t differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      l_uint32 v = 0;
      pixGetPixel(peer, x, y, &v);
      differ += v != ours.at(x, y);
    }
  EXPECT_LE(differ, int64_t(W) * H / 200) << differ << " of " << W * H << " pixels differ";
  pixDestroy(&peer);
  pixDestroy(&pix);
  ptaDestroy(&ptad);
  ptaDestroy(&ptas);
}
#endif

TEST(ImageJoinPeer, JoinWithoutCutEqualsComposite) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const Raster ra = Chart(70, 50);
  Raster rb(60, 80, 8);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 60; ++x) rb.at(x, y) = uint32_t((x * 5 + y * 3) & 0xFF);
  auto a = Grey(ra);
  auto b = Grey(rb);
  CDocking engine;
  const POINT refA{12, 40}, refB{50, 10};
  engine.CalcCanvas({0, 0, 70, 50}, {0, 0, 60, 80}, refA, refB);
  engine.fillValue = 128;
  const int w = engine.canvasRect.right, h = engine.canvasRect.bottom;
  auto canvas = b->CreateCompatible(w, h, 0, 0, 0, 0);
  ASSERT_TRUE(canvas);
  engine.WriteBackgroundLines(canvas.get(), w, h, nullptr);
  canvas->EndAccess(1);
  ASSERT_EQ(canvas->Paste(engine.offsetB, *b, nullptr, 0), 1);
  ASSERT_EQ(canvas->Paste(engine.offsetA, *a, nullptr, 0), 1);
  const Raster ours = ReadRaster(*canvas, 8, 0, 0, 32);

  const std::string dir = ::testing::TempDir();
  const std::string pa = dir + "/join_a.pgm", pb = dir + "/join_b.pgm", out = dir + "/join_out.pgm";
  const std::string textA = Pgm(ra), textB = Pgm(rb);
  flt::test::WriteAll(pa, flt::test::Bytes(textA.begin(), textA.end()));
  flt::test::WriteAll(pb, flt::test::Bytes(textB.begin(), textB.end()));
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  auto at = [](POINT p) { return "+" + std::to_string(p.x) + "+" + std::to_string(p.y); };
  ASSERT_TRUE(flt::test::RunTool({"convert", "-size", size, "xc:rgb(128,128,128)", pb, "-geometry", at(engine.offsetB),
                                  "-composite", pa, "-geometry", at(engine.offsetA), "-composite", "-depth", "8",
                                  "-colorspace", "gray", out}));
  const flt::test::Bytes peer = flt::test::ReadAll(out);
  const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  ASSERT_GE(peer.size(), size_t(w) * h);
  const size_t start = peer.size() - size_t(w) * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(uint32_t(peer[start + size_t(y) * w + x]), ours.at(x, y)) << x << ", " << y;
}

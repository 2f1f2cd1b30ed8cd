// Four-point correction against Leptonica's bilinear map, a join without cut against
// ImageMagick's composite of the two images on the canvas, and the 24-bit colour delete and
// modify against ImageMagick's -opaque.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "image/Dib8Bpp.h"
#include "image/Dib24Bpp.h"
#include "imageops/image/4PCorrect.h"
#include "imageops/image/ColorOperate.h"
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

// The ramp maps index i to grey i, so a raster value is both the stored byte and the grey level
// shown. That lets results be compared with the peer tools byte for byte.
std::unique_ptr<CDib8Bpp> Grey(const Raster& r) {
  const auto ramp = GreyRamp();
  auto dib = std::make_unique<CDib8Bpp>();
  EXPECT_EQ(dib->Create(r.w, r.h, ramp.data(), 0, 0, 0, 0, 0, 0), 1);
  WriteRaster(*dib, r, 0, 32, r.h);
  dib->EndAccess(1);
  return dib;
}

// Checkerboard of cells 6 pixels wide and 9 high. Odd cells hold 40 to 99 and even cells 200 to
// 249, so the two kinds never share a value and a sample taken across a cell border shows up. For
// example (0, 0) gives 200 and (6, 0) gives 40 + 18 = 58.
Raster Chart(int w, int h) {
  Raster r(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.at(x, y) = uint32_t(((x / 6 + y / 9) % 2) ? 40 + (x * 3 + y) % 60 : 200 + (x + y) % 50);
  return r;
}

// Binary PGM: a text header, then one byte per pixel from the top row down, without row padding.
// Only the low byte of a value is kept, so the raster must be an 8-bit one.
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
  // The corners go round the outline: top-left, bottom-left, bottom-right, top-right. Both long
  // edges are (192, 11) and both sides (-20, 142), so a bilinear map reduces to an affine one
  // here.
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
  // Leptonica pairs the points by index, destination with source, so its order may differ from the
  // engine's as long as both arrays agree. The far corners are W and H, not W - 1 and H - 1, to
  // match the engine's target rectangle.
  ptaAddPt(ptad, 0, 0), ptaAddPt(ptas, float(tl.x), float(tl.y));
  ptaAddPt(ptad, W, 0), ptaAddPt(ptas, float(tr.x), float(tr.y));
  ptaAddPt(ptad, 0, H), ptaAddPt(ptas, float(bl.x), float(bl.y));
  ptaAddPt(ptad, W, H), ptaAddPt(ptas, float(br.x), float(br.y));
  // The sampled variant takes one source pixel per result pixel without blending, like the
  // engine's nearest mode. The quadrilateral lies inside the source, so white fill should play no
  // part.
  PIX* peer = pixBilinearSampledPta(pix, ptad, ptas, L_BRING_IN_WHITE);
  ASSERT_NE(peer, nullptr);
  int64_t differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      l_uint32 v = 0;
      pixGetPixel(peer, x, y, &v);
      differ += v != ours.at(x, y);
    }
  // Half a percent of the pixels may differ by rounding: 237 * 181 / 200 allows 214.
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
  // Bringing (12, 40) of A onto (50, 10) of B puts A at (38, 0) and B at (0, 30), on a canvas of
  // 108 x 110. The images overlap in columns 38 to 59 of rows 30 to 49, and two canvas corners
  // stay uncovered.
  engine.CalcCanvas({0, 0, 70, 50}, {0, 0, 60, 80}, refA, refB);
  // Must be set before the background lines are written; the uncovered corners show this grey.
  engine.fillValue = 128;
  const int w = engine.canvasRect.right, h = engine.canvasRect.bottom;
  auto canvas = b->CreateCompatible(w, h, 0, 0, 0, 0);
  ASSERT_TRUE(canvas);
  engine.WriteBackgroundLines(canvas.get(), w, h, nullptr);
  canvas->EndAccess(1);
  // B goes first so that A wins in the overlap. The composite below keeps the same order.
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
  // The pixels are the last w * h bytes, so counting from the end works whatever the header's
  // length or layout.
  const size_t start = peer.size() - size_t(w) * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(uint32_t(peer[start + size_t(y) * w + x]), ours.at(x, y)) << x << ", " << y;
}

namespace {

// A 24-bit row image of a few colours, as PPM text and as bottom-to-top-free rows of BGR bytes.
struct ColourRows {
  int w = 48, h = 20;
  std::vector<BYTE> bgr;
  ColourRows() : bgr(size_t(w) * h * 3) {
    // The first and third colours differ by one in blue only, so a match that is not exact at
    // tolerance zero would change the third as well.
    const COLORREF palette[5] = {RGB(200, 30, 40), RGB(10, 220, 90), RGB(200, 30, 41), RGB(0, 0, 0),
                                 RGB(255, 255, 255)};
    for (int i = 0; i < w * h; ++i) {
      // Stepping by 7 modulo 5 visits all five colours in any five neighbouring pixels of a row:
      // row 0 starts 0, 2, 4, 1, 3.
      const COLORREF c = palette[(i * 7 + i / w) % 5];
      bgr[3 * size_t(i)] = GetBValue(c), bgr[3 * size_t(i) + 1] = GetGValue(c), bgr[3 * size_t(i) + 2] = GetRValue(c);
    }
  }
  std::string Ppm() const {
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    // PPM wants red first, so each BGR triple is written reversed.
    for (size_t i = 0; i < bgr.size(); i += 3) s += {char(bgr[i + 2]), char(bgr[i + 1]), char(bgr[i])};
    return s;
  }
};

std::string Rgb(COLORREF c) {
  return "rgb(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
         std::to_string(GetBValue(c)) + ")";
}

}  // namespace

TEST(ColorOperatePeer, DeleteAndModifyWithToleranceZeroEqualOpaque) {
  if (!flt::test::ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  // None of the new colours equals a listed one, so ImageMagick's successive replacements cannot
  // feed into each other and match a single pass over the list.
  const COLORREF red = RGB(200, 30, 40), green = RGB(10, 220, 90), replacement = RGB(250, 240, 230);
  CColorModifyDataArray list;
  list.Add(ColorModifyData{red, RGB(1, 2, 3), 0});
  list.Add(ColorModifyData{green, RGB(4, 5, 6), 0});
  struct Case {
    const char* name;
    std::unique_ptr<CColorOperate> op;
    std::vector<std::string> fills;  // -fill X -opaque Y pairs
  };
  // Delete paints every listed colour with the common replacement, while modify uses each entry's
  // own new colour.
  Case cases[] = {
      {"delete", std::make_unique<CColorOperate24BppDelete>(),
       {"-fill", Rgb(replacement), "-opaque", Rgb(red), "-fill", Rgb(replacement), "-opaque", Rgb(green)}},
      {"modify", std::make_unique<CColorOperate24BppModify>(),
       {"-fill", Rgb(RGB(1, 2, 3)), "-opaque", Rgb(red), "-fill", Rgb(RGB(4, 5, 6)), "-opaque", Rgb(green)}},
  };
  const std::string dir = ::testing::TempDir();
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each case because the rows are changed in place.
    ColourRows rows;
    const std::string in = dir + "/opaque_in.ppm", out = dir + "/opaque_out.ppm";
    // The peer's input has to be captured before the rows are processed.
    const std::string text = rows.Ppm();
    flt::test::WriteAll(in, flt::test::Bytes(text.begin(), text.end()));
    // Serves the set-up only; the pixels processed are those in the row buffer, and none are
    // written to this image.
    img::CDib24Bpp dib;
    ASSERT_EQ(dib.Create(rows.w, rows.h, nullptr, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(c.op->SetupWithColor(list, &dib, replacement), TRUE);
    dib.EndAccess(0);
    for (int y = 0; y < rows.h; ++y) c.op->ProcessRow(rows.bgr.data() + size_t(y) * rows.w * 3, 0);
    std::vector<std::string> argv{"convert", in};
    argv.insert(argv.end(), c.fills.begin(), c.fills.end());
    argv.push_back(out);
    ASSERT_TRUE(flt::test::RunTool(argv));
    const flt::test::Bytes peer = flt::test::ReadAll(out);
    ASSERT_GE(peer.size(), rows.bgr.size());
    const size_t start = peer.size() - rows.bgr.size();
    // The peer's bytes run red, green, blue against blue, green, red in the buffer, hence the
    // crossed indices.
    for (size_t i = 0; i < rows.bgr.size(); i += 3)
      ASSERT_TRUE(peer[start + i] == rows.bgr[i + 2] && peer[start + i + 1] == rows.bgr[i + 1] &&
                  peer[start + i + 2] == rows.bgr[i])
          << "pixel " << i / 3;
  }
}

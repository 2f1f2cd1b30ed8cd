// Image join: geometry, canvas, strip buffer and the pastes of every depth.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "image/Dib24Bpp.h"
#include "image/Dib8Bpp.h"
#include "image/DibMono.h"
#include "imageops/DDegree.h"
#include "imageops/image/Docking.h"
#include "tests/image/MonoPage.h"
#include "tests/image/Raster.h"
#include "tests/imageops/image/Fixtures.h"

using namespace imgops;

using optest::GreyRamp;

namespace {

std::unique_ptr<CDib> Make(int bits, const Raster& r) {
  std::unique_ptr<CDib> dib;
  const auto ramp = GreyRamp();
  if (bits == 1) {
    dib = std::make_unique<CDibMono>();
    EXPECT_EQ(dib->Create(r.w, r.h, monotest::kWhiteBlack, 0, 0, 0, 2, 0, 0), 1);
  } else if (bits == 8) {
    dib = std::make_unique<CDib8Bpp>();
    EXPECT_EQ(dib->Create(r.w, r.h, ramp.data(), 0, 0, 0, 0, 0, 0), 1);
  } else {
    dib = std::make_unique<CDib24Bpp>();
    EXPECT_EQ(dib->Create(r.w, r.h, nullptr, 0, 0, 0, 0, 0, 0), 1);
  }
  WriteRaster(*dib, r, 0, 32, r.h);
  dib->EndAccess(1);
  return dib;
}

Raster Fill(int w, int h, int bits, const std::function<uint32_t(int, int)>& f) {
  Raster r(w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) r.at(x, y) = f(x, y) & r.Mask();
  return r;
}

// The client's order: geometry, a canvas of B's kind filled with the background, B pasted, A
// pasted by the engine.
std::unique_ptr<CDib> Join(CDocking& engine, CDib& a, CDib& b, POINT a1, POINT refB, POINT a2, double scale,
                           double angle, int side, int fill, BOOL cut = TRUE, int* code = nullptr) {
  const int r = engine.SetJoinGeometry({0, 0, a.GetWidth(), a.GetHeight()}, {0, 0, b.GetWidth(), b.GetHeight()}, a1,
                                       refB, a2, scale, angle, cut, side, 0);
  if (code) *code = r;
  if (r != 0) return nullptr;
  engine.fillValue = fill;
  const int w = engine.canvasRect.right, h = engine.canvasRect.bottom;
  std::unique_ptr<CDib> canvas = b.CreateCompatible(w, h, 0, 0, 0, 0);
  EXPECT_TRUE(canvas);
  engine.WriteBackgroundLines(canvas.get(), w, h, nullptr);
  canvas->EndAccess(1);
  EXPECT_EQ(canvas->Paste(engine.offsetB, b, nullptr, 0), 1);
  EXPECT_EQ(engine.PasteRotated(&a, canvas.get(), nullptr), 0);
  return canvas;
}

}  // namespace

TEST(ImageJoin, SetUpCodes) {
  const CDDegree deg;
  struct Case {
    const char* what;
    int width;
    double scale, angle;
    int want;
  } cases[] = {
      {"scale 256", 100, 256.0, 0.0, 1},
      {"scaled to 31 pixels", 62, 0.5, 0.0, 2},
      {"scaled to 32 pixels", 64, 0.5, 0.0, 0},
      {"7.2 degrees", 400, 1.0, deg.DegToRad(7.2), 6},
      {"-7.2 degrees", 400, 1.0, deg.DegToRad(-7.2), 6},
      {"7.0 degrees", 400, 1.0, deg.DegToRad(7.0), 0},
  };
  for (const Case& c : cases) {
    CDocking engine;
    EXPECT_EQ(engine.SetJoinGeometry({0, 0, c.width, 100}, {0, 0, 100, 100}, {c.width / 2, 10}, {50, 50},
                                     {c.width / 2, 90}, c.scale, c.angle, TRUE, 1, 0),
              c.want)
        << c.what;
  }
  // A horizontal line along the top edge leaves nothing above it.
  CDocking engine;
  EXPECT_EQ(engine.SetJoinGeometry({0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0}, {50, 50}, {10, 0}, 1.0, 0.0, TRUE, 0,
                                   0),
            9);
}

TEST(ImageJoin, CrossingsWithinAPixelCountOnce) {
  // The line through (6, 99) and (11, 98) meets the left edge at (0, 100), the bottom at (1, 100)
  // and the right edge at (100, 80): the first two are one crossing, and the part below the line
  // is the triangle (1, 100), (100, 100), (100, 80).
  CDocking engine;
  ASSERT_EQ(engine.SetJoinGeometry({0, 0, 100, 100}, {0, 0, 100, 100}, {6, 99}, {50, 50}, {11, 98}, 1.0, 0.0, TRUE,
                                   2, 0),
            0);
  ASSERT_EQ(engine.clipPoints, 3);
  const POINT want[3] = {{1, 100}, {100, 100}, {100, 80}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(engine.clipPolygon[i].x, want[i].x) << i;
    EXPECT_EQ(engine.clipPolygon[i].y, want[i].y) << i;
  }
}

TEST(ImageJoin, CanvasHoldsBothWithTheReferencePointsTogether) {
  CDocking engine;
  engine.CalcCanvas({0, 0, 50, 40}, {0, 0, 30, 60}, {10, 5}, {20, 30});
  EXPECT_EQ(engine.offsetA.x, 10);
  EXPECT_EQ(engine.offsetA.y, 25);
  EXPECT_EQ(engine.offsetB.x, 0);
  EXPECT_EQ(engine.offsetB.y, 0);
  EXPECT_EQ(engine.canvasRect.right, 60);
  EXPECT_EQ(engine.canvasRect.bottom, 65);
  // The other way round: B's point further from its corner than A's.
  engine.CalcCanvas({0, 0, 30, 60}, {0, 0, 50, 40}, {20, 30}, {10, 5});
  EXPECT_EQ(engine.offsetA.x, 0);
  EXPECT_EQ(engine.offsetB.x, 10);
  EXPECT_EQ(engine.offsetB.y, 25);
  EXPECT_EQ(engine.canvasRect.right, 60);
  EXPECT_EQ(engine.canvasRect.bottom, 65);
}

TEST(ImageJoin, TinyTurnPastesStraight) {
  CDocking engine;
  ASSERT_EQ(engine.SetJoinGeometry({0, 0, 100, 100}, {0, 0, 100, 100}, {50, 10}, {50, 50}, {50, 90}, 1.0, 0.001,
                                   TRUE, 1, 0),
            0);
  EXPECT_EQ(engine.effectiveAngle, 0.0);
  EXPECT_EQ(engine.turnedRect.right, 100);
  EXPECT_EQ(engine.turnedRect.bottom, 100);
}

TEST(ImageJoin, CutAlongAVerticalLineReplacesTheRightPartInEveryDepth) {
  // A's columns 32..63 (right of the line x = 32) land with A's point (32, 10) on B's (40, 10): the
  // canvas is 72 x 64, B's columns 0..39 stay, A's columns 32..63 fill canvas columns 40..71.
  for (int bits : {1, 8, 24}) {
    SCOPED_TRACE(bits);
    const Raster ra = Fill(64, 64, bits, [](int x, int y) { return uint32_t(x * 7 + y * 13) ^ 0x5A3C1u; });
    const Raster rb = Fill(64, 64, bits, [](int x, int y) { return uint32_t(x * 3 + y * 29) ^ 0x1F00Eu; });
    auto a = Make(bits, ra);
    auto b = Make(bits, rb);
    std::unique_ptr<CDocking> engine =
        bits == 1 ? std::unique_ptr<CDocking>(new CDockingMono) : std::make_unique<CDocking>();
    auto canvas = Join(*engine, *a, *b, {32, 10}, {40, 10}, {32, 50}, 1.0, 0.0, 1, b->GetBackValue());
    ASSERT_TRUE(canvas);
    ASSERT_EQ(canvas->GetWidth(), 72);
    ASSERT_EQ(canvas->GetHeight(), 64);
    const Raster got = ReadRaster(*canvas, bits, 0, 0, 16);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 72; ++x) {
        const uint32_t want = x < 40 ? rb.at(x, y) : ra.at(x - 8, y);
        ASSERT_EQ(got.at(x, y), want) << x << ", " << y;
      }
  }
}

TEST(ImageJoin, ScaledPartnerIsEnlargedByRepeatingLinesAndColumns) {
  // Scale 2 without a cut: all of A, doubled, over B.
  const Raster ra = Fill(40, 40, 8, [](int x, int y) { return uint32_t(x + 40 * (y % 5)); });
  const Raster rb = Fill(40, 40, 8, [](int, int) { return 7u; });
  auto a = Make(8, ra);
  auto b = Make(8, rb);
  CDocking engine;
  auto canvas = Join(engine, *a, *b, {0, 0}, {0, 0}, {0, 30}, 2.0, 0.0, 1, 255, FALSE);
  ASSERT_TRUE(canvas);
  ASSERT_EQ(canvas->GetWidth(), 80);
  ASSERT_EQ(canvas->GetHeight(), 80);
  // Each source line serves two canvas rows, widened by the image's own nearest row walk.
  const Raster got = ReadRaster(*canvas, 8, 0, 0, 16);
  std::vector<BYTE> src(40), wide(80 + 4);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 40; ++x) src[x] = BYTE(ra.at(x, y / 2));
    a->ResampleLineNearest(wide.data(), src.data(), 80, 40);
    for (int x = 0; x < 80; ++x) ASSERT_EQ(got.at(x, y), wide[x]) << x << ", " << y;
  }
}

TEST(ImageJoin, TurnedPartnerKeepsItsSideAndLeavesTheOtherSideAlone) {
  // A uniform A (50) turned by 3 degrees and cut at x = 100 joins a uniform B (200): B stays left
  // of the join, A's grey fills the right part away from the turned border.
  const CDDegree deg;
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    auto a = Make(8, Fill(200, 200, 8, [](int, int) { return 50u; }));
    auto b = Make(8, Fill(200, 200, 8, [](int, int) { return 200u; }));
    CDocking engine;
    ASSERT_EQ(engine.SetJoinGeometry({0, 0, 200, 200}, {0, 0, 200, 200}, {100, 20}, {100, 20}, {100, 180}, 1.0,
                                     deg.DegToRad(3.0), TRUE, 1, mode),
              0);
    EXPECT_NE(engine.effectiveAngle, 0.0);
    engine.fillValue = 255;
    const int w = engine.canvasRect.right, h = engine.canvasRect.bottom;
    auto canvas = b->CreateCompatible(w, h, 0, 0, 0, 0);
    engine.WriteBackgroundLines(canvas.get(), w, h, nullptr);
    canvas->EndAccess(1);
    ASSERT_EQ(canvas->Paste(engine.offsetB, *b, nullptr, 0), 1);
    ASSERT_EQ(engine.PasteRotated(a.get(), canvas.get(), nullptr), 0);
    const Raster got = ReadRaster(*canvas, 8, 0, 0, 64);
    const int bx = engine.offsetB.x, by = engine.offsetB.y;
    // Well left of the join line: B. Well right of it, inside A: A's grey.
    for (int y = by + 30; y < by + 170; y += 7) {
      EXPECT_EQ(got.at(bx + 40, y), 200u) << y;
      EXPECT_EQ(got.at(bx + 160, y), 50u) << y;
    }
  }
}

TEST(ImageJoin, StripBufferChangesRowsAcrossStripsWithoutAnOpenAccess) {
  const Raster r = Fill(30, 1100, 8, [](int x, int y) { return uint32_t(x + y) & 0x7F; });
  auto image = Make(8, r);
  CDibWriteBuff buff;
  buff.Init(image.get(), 512);
  for (int y : {0, 511, 512, 1099, 3}) {
    BYTE* row = buff.SeekRow(y);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row[5], BYTE((5 + y) & 0x7F));
    row[5] = 0xEE;
  }
  EXPECT_EQ(buff.SeekRow(-1), nullptr);
  EXPECT_EQ(buff.SeekRow(1100), nullptr);
  buff.Flush();
  Raster want = r;
  for (int y : {0, 511, 512, 1099, 3}) want.at(5, y) = 0xEE;
  EXPECT_TRUE(SameRaster(want, ReadRaster(*image, 8, 0, 0, 100)));
}

// Dotted lines and ellipse outlines: the pixels they touch, and XOR figures drawn twice restore
// the surface byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/raster/Gdi.h"
#include "platform/raster/Lines.h"

using namespace plat;

namespace {

// A 32-bit bitmap in one plain colour, selected into a context of its own. select is declared
// last: it is built once the other two exist and destroyed before them.
struct Surface {
  Surface(int w, int h) : dc(CreateCompatibleDC(nullptr)), bm(CreateBitmap(w, h, 1, 32, nullptr)), select(dc.get(), bm.get()) {
    const RECT all{0, 0, w, h};
    FillRect(dc.get(), &all, RGB(10, 200, 30));
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> p;
    for (int y = 0; y < bm->Height(); ++y)
      for (int x = 0; x < bm->Width(); ++x) p.push_back(bm->GetValue(x, y));
    return p;
  }
  UniqueDC dc;
  UniqueBitmap bm;
  CSelectBitmap select;
};

TEST(RasterLines, DottedLineTouchesEveryOtherPixelAndOmitsItsEnd) {
  Surface s(20, 3);
  ASSERT_TRUE(DrawDottedLine(s.dc.get(), 2, 1, 12, 1, RGB(0, 0, 0), R2_COPYPEN));
  // The painted pixels are x = 2, 4, 6, 8 and 10. The end point 12 would be next in the pattern
  // but is left out.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(s.bm->GetPixel(x, 1) == RGB(0, 0, 0), x >= 2 && x < 12 && x % 2 == 0) << x;
  EXPECT_FALSE(DrawDottedLine(nullptr, 0, 0, 1, 1, 0, R2_COPYPEN));
}

TEST(RasterLines, XorFiguresDrawnTwiceRestore) {
  Surface s(64, 48);
  const auto before = s.Pixels();
  // An ordinary box, one partly outside the surface, one a single pixel wide and one a single
  // pixel high.
  for (RECT box : {RECT{4, 4, 60, 40}, RECT{-10, -5, 30, 20}, RECT{10, 10, 11, 30}, RECT{5, 20, 45, 21}}) {
    // R2_NOTXORPEN stores NOT (pen XOR destination). With a black pen that inverts the
    // destination, so the same figure drawn again brings it back.
    ASSERT_TRUE(DrawEllipse(s.dc.get(), box, RGB(0, 0, 0), R2_NOTXORPEN));
    ASSERT_TRUE(DrawDottedLine(s.dc.get(), box.left, box.top, box.right, box.bottom, RGB(0, 0, 0), R2_NOTXORPEN));
    EXPECT_NE(s.Pixels(), before);
    DrawEllipse(s.dc.get(), box, RGB(0, 0, 0), R2_NOTXORPEN);
    DrawDottedLine(s.dc.get(), box.left, box.top, box.right, box.bottom, RGB(0, 0, 0), R2_NOTXORPEN);
    EXPECT_EQ(s.Pixels(), before);
  }
}

TEST(RasterLines, EllipseOutlineStaysInItsBoxAndTouchesEachSide) {
  Surface s(40, 30);
  const RECT box{5, 3, 35, 23};
  ASSERT_TRUE(DrawEllipse(s.dc.get(), box, RGB(0, 0, 0), R2_COPYPEN));
  // The start values lie outside the surface, so the checks below fail if no pixel was painted.
  int left = 99, right = -1, top = 99, bottom = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (s.bm->GetPixel(x, y) == RGB(0, 0, 0)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // The box excludes its right and bottom edges: 35 and 23 make 34 and 22 the last pixels touched.
  EXPECT_EQ(left, 5);
  EXPECT_EQ(right, 34);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 22);
  // The centre stays untouched: an outline, no fill.
  EXPECT_NE(s.bm->GetPixel(20, 13), RGB(0, 0, 0));
}

}  // namespace

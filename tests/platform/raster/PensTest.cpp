// Pens, brushes and the DC's raster operation: the pixels Rectangle, Polygon and LineTo cover, the
// objects' lifetime rules, and XOR figures that restore the surface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/raster/Gdi.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white surface, 32 bits a pixel unless told otherwise. Tests compare it by colour through bm()
// or byte for byte through Bytes().
struct Surface {
  explicit Surface(int w, int h, int bits = 32)
      : bitmap(plat::CreateBitmap(w, h, 1, bits, nullptr)), dc(plat::CreateCompatibleDC(nullptr)) {
    plat::SelectObject(dc.get(), bitmap.get());
    RECT all{0, 0, w, h};
    plat::FillRect(dc.get(), &all, kWhite);
  }
  // The context goes first, so that its pen, brush and bitmap are free to be deleted.
  plat::CBitmap& bm() { return *bitmap; }
  // Takes whole rows of Stride() bytes, so a stray write into the padding at the end of a row is
  // noticed as well.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    for (int y = 0; y < bitmap->Height(); ++y) b.insert(b.end(), bitmap->Row(y), bitmap->Row(y) + bitmap->Stride());
    return b;
  }
  plat::UniqueBitmap bitmap;
  plat::UniqueDC dc;
};

// Every pixel of the surface against the expected colour at it.
int Mismatches(plat::CBitmap& bm, const std::function<COLORREF(int, int)>& want) {
  // One count for the whole surface gives a single failure message instead of one for each pixel.
  int bad = 0;
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x) bad += bm.GetPixel(x, y) != want(x, y);
  return bad;
}

// The left and top edges belong to the area, the right and bottom ones do not.
bool In(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

TEST(RasterPens, RectangleCoversItsBoundsWithFrameAndFill) {
  struct Case {
    int style, width;
    bool nullPen;
    RECT outer;  // what the pen and brush cover together
    RECT inner;  // the brush's part
  };
  // Each case draws the rectangle (10, 10, 30, 20). The inside frame grows inwards only, so its
  // fill starts at 10 + 3 = 13. The solid pen of width 3 is centred on the edge pixels 10 and 29:
  // it covers 9 to 11 and 28 to 30, which gives the outer bounds 9 and 31. Without a pen the brush
  // stops one pixel short of the right and bottom, at 29 and 19.
  const Case cases[] = {
      {plat::PS_SOLID, 1, false, {10, 10, 30, 20}, {11, 11, 29, 19}},
      {plat::PS_INSIDEFRAME, 3, false, {10, 10, 30, 20}, {13, 13, 27, 17}},
      {plat::PS_SOLID, 3, false, {9, 9, 31, 21}, {12, 12, 28, 18}},
      {plat::PS_SOLID, 1, true, {10, 10, 29, 19}, {10, 10, 29, 19}},
  };
  for (const Case& c : cases) {
    // Pen and brush are made before the surface and so destroyed after its context, in which they
    // are still selected.
    plat::UniquePen pen(plat::CreatePen(c.style, c.width, kRed));
    plat::UniqueBrush brush(plat::CreateSolidBrush(kBlue));
    Surface s(40, 30);
    plat::SelectObject(s.dc.get(), c.nullPen ? plat::GetStockPen(plat::NULL_PEN) : pen.get());
    plat::SelectObject(s.dc.get(), brush.get());
    // Corners given in reverse come out the same.
    ASSERT_TRUE(plat::Rectangle(s.dc.get(), 30, 20, 10, 10));
    const RECT o = c.outer, i = c.inner;
    EXPECT_EQ(Mismatches(s.bm(), [&](int x, int y) {
                // The inner area lies within the outer one, so it has to be tested first.
                if (In(x, y, i.left, i.top, i.right, i.bottom)) return kBlue;
                return In(x, y, o.left, o.top, o.right, o.bottom) ? kRed : kWhite;
              }),
              0)
        << "style " << c.style << " width " << c.width << " null " << c.nullPen;
  }
}

TEST(RasterPens, PolygonFillsAlternateAndOutlinesWithThePen) {
  plat::UniqueBrush brush(plat::CreateSolidBrush(kBlue));
  plat::UniquePen pen(plat::CreatePen(plat::PS_SOLID, 1, kRed));
  Surface s(40, 40);
  plat::SelectObject(s.dc.get(), brush.get());
  plat::SelectObject(s.dc.get(), plat::GetStockPen(plat::NULL_PEN));
  // A square: the brush covers [l, r) x [t, b).
  const POINT square[] = {{5, 5}, {15, 5}, {15, 12}, {5, 12}};
  ASSERT_TRUE(plat::Polygon(s.dc.get(), square, 4));
  EXPECT_EQ(Mismatches(s.bm(), [](int x, int y) { return In(x, y, 5, 5, 15, 12) ? kBlue : kWhite; }), 0);

  // The pen's outline covers the right and bottom edges too.
  Surface t(40, 40);
  plat::SelectObject(t.dc.get(), brush.get());
  plat::SelectObject(t.dc.get(), pen.get());
  ASSERT_TRUE(plat::Polygon(t.dc.get(), square, 4));
  // The pen runs through x = 15 and y = 12 themselves, so red ends before 16 and 13, and blue
  // starts one pixel inside, at 6.
  EXPECT_EQ(Mismatches(t.bm(), [](int x, int y) {
              if (In(x, y, 6, 6, 15, 12)) return kBlue;
              return In(x, y, 5, 5, 16, 13) ? kRed : kWhite;
            }),
            0);

  // A self-crossing star with the alternate rule leaves its centre empty.
  Surface u(60, 60);
  plat::SelectObject(u.dc.get(), brush.get());
  plat::SelectObject(u.dc.get(), plat::GetStockPen(plat::NULL_PEN));
  // The edges join every second corner. A line from (30, 32) to the left crosses two edges, an
  // even number, so the alternate rule counts the centre as outside; from (30, 10), in the upper
  // point, it crosses one.
  const POINT star[] = {{30, 2}, {47, 55}, {3, 22}, {57, 22}, {13, 55}};
  ASSERT_TRUE(plat::Polygon(u.dc.get(), star, 5));
  EXPECT_EQ(u.bm().GetPixel(30, 32), kWhite);
  EXPECT_EQ(u.bm().GetPixel(30, 10), kBlue);
}

TEST(RasterPens, WideLineCoversTheBandAroundItsSegmentOnce) {
  plat::UniquePen pen(plat::CreatePen(plat::PS_SOLID, 7, kRed));
  Surface s(80, 60);
  plat::SelectObject(s.dc.get(), pen.get());
  plat::MoveToEx(s.dc.get(), 10, 10, nullptr);
  ASSERT_TRUE(plat::LineTo(s.dc.get(), 60, 40));
  // LineTo moves the current position to its end point, and MoveToEx hands back the position it
  // replaces.
  POINT position{};
  plat::MoveToEx(s.dc.get(), 0, 0, &position);
  EXPECT_EQ(position.x, 60);
  EXPECT_EQ(position.y, 40);
  const double dx = 50, dy = 30, len = std::hypot(dx, dy);
  auto distance = [&](int x, int y) {
    // t is the place along the segment nearest to the pixel, held between its two ends, so beyond
    // an end the distance is measured to the end point. For (35, 25): (25 * 50 + 15 * 30) / 3400 =
    // 0.5, the middle of the line, at distance 0.
    const double t = std::clamp(((x - 10) * dx + (y - 10) * dy) / (len * len), 0.0, 1.0);
    return std::hypot(x - (10 + t * dx), y - (10 + t * dy));
  };
  int painted = 0, wrong = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool red = s.bm().GetPixel(x, y) == kRed;
      painted += red;
      const double d = distance(x, y);
      // Half the pen width is 3.5. Pixels between 3.4 and 3.6 from the line may go either way,
      // which leaves room for rounding at the rim.
      if ((d < 3.4 && !red) || (d > 3.6 && red)) ++wrong;
    }
  // The band is about 58 pixels long and 7 wide, some 408 pixels without its ends, so 300 is a
  // loose lower bound.
  EXPECT_GT(painted, 300);
  EXPECT_EQ(wrong, 0);
}

TEST(RasterPens, XorFiguresDrawnTwiceRestoreOnColourAndMono) {
  for (int bits : {32, 1}) {
    // White has all colour bits set, so R2_XORPEN inverts each bit it meets, on the 1-bit surface
    // too.
    plat::UniquePen pen(plat::CreatePen(plat::PS_SOLID, 4, RGB(255, 255, 255)));
    plat::UniqueBrush brush(plat::CreateSolidBrush(RGB(255, 255, 255)));
    Surface s(90, 70, bits);
    // Black where x * 7 + y * 3 is a multiple of 5, as at (0, 0) and (1, 1), so the figures cross
    // both colours.
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 90; ++x) s.bm().SetPixel(x, y, (x * 7 + y * 3) % 5 ? kWhite : RGB(0, 0, 0));
    const std::vector<uint8_t> before = s.Bytes();
    plat::SelectObject(s.dc.get(), pen.get());
    plat::SelectObject(s.dc.get(), brush.get());
    // The hexagon, like the rectangle and the line below, reaches past the 90 x 70 surface, so
    // clipping has to be the same in both passes.
    const POINT hex[] = {{-20, 50}, {5, 20}, {5, -10}, {40, -10}, {95, 30}, {95, 80}};
    for (int rop2 : {plat::R2_XORPEN, plat::R2_NOTXORPEN, plat::R2_NOT}) {
      ASSERT_EQ(plat::SetROP2(s.dc.get(), rop2) != 0, true);
      // XOR does not depend on order, so the three figures can be repeated in the same sequence
      // and still undo each other.
      for (int pass = 0; pass < 2; ++pass) {
        plat::Rectangle(s.dc.get(), -5, 8, 60, 90);
        plat::Polygon(s.dc.get(), hex, 6);
        plat::MoveToEx(s.dc.get(), -100, -30, nullptr);
        plat::LineTo(s.dc.get(), 200, 90);
      }
      EXPECT_EQ(s.Bytes(), before) << "bits " << bits << " rop2 " << rop2;
    }
  }
}

TEST(RasterPens, ObjectsAreNotDeletedWhileSelectedOrStock) {
  Surface s(4, 4);
  plat::HPEN pen = plat::CreatePen(plat::PS_SOLID, 1, kRed);
  plat::HBRUSH brush = plat::CreateSolidBrush(kRed);
  // SelectObject returns the object it replaces, which shows that a new context starts with the
  // stock black pen and white brush.
  EXPECT_EQ(plat::SelectObject(s.dc.get(), pen), plat::GetStockPen(plat::BLACK_PEN));
  EXPECT_EQ(plat::SelectObject(s.dc.get(), brush), plat::GetStockBrush(plat::WHITE_BRUSH));
  EXPECT_FALSE(plat::DeleteObject(pen));
  EXPECT_FALSE(plat::DeleteObject(brush));
  EXPECT_FALSE(plat::DeleteObject(plat::GetStockPen(plat::NULL_PEN)));
  // Selecting stock objects releases our own two, and the deletions refused above now succeed.
  EXPECT_EQ(plat::SelectObject(s.dc.get(), plat::GetStockPen(plat::BLACK_PEN)), pen);
  EXPECT_EQ(plat::SelectObject(s.dc.get(), plat::GetStockBrush(plat::NULL_BRUSH)), brush);
  EXPECT_TRUE(plat::DeleteObject(pen));
  EXPECT_TRUE(plat::DeleteObject(brush));
  // An unknown operation is answered with 0 and leaves the current mode as it was, here the
  // default.
  EXPECT_EQ(plat::SetROP2(s.dc.get(), 99), 0);
  EXPECT_EQ(plat::GetROP2(s.dc.get()), plat::R2_COPYPEN);
  // An index that names no stock pen gives null, not some default pen.
  EXPECT_EQ(plat::GetStockPen(1), nullptr);
}

}  // namespace

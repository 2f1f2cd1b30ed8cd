// The main view's clipped figures on memory surfaces, against references the tests compute from
// the figures' own formulas: ordered rectangles, sweeps as one rectangle or a notchless hexagon,
// the slanted early outs, ellipse rows and their breaks at the clip, polygon crossings at
// vertices, transparent bitmaps, and XOR previews that vanish when drawn again at any zoom.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/QUILLARNView.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Pens.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 255);

struct Surface {
  explicit Surface(int w, int h)
      : bitmap(plat::CreateBitmap(w, h, 1, 32, nullptr)), dc(plat::CreateCompatibleDC(nullptr)) {
    plat::SelectObject(dc.get(), bitmap.get());
    RECT all{0, 0, w, h};
    plat::FillRect(dc.get(), &all, kWhite);
  }
  COLORREF At(int x, int y) const { return bitmap->GetPixel(x, y); }
  bool Inked(int x, int y) const { return At(x, y) == kInk; }
  int Width() const { return bitmap->Width(); }
  int Height() const { return bitmap->Height(); }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b;
    for (int y = 0; y < Height(); ++y) b.insert(b.end(), bitmap->Row(y), bitmap->Row(y) + bitmap->Stride());
    return b;
  }
  int Count(const std::function<bool(int, int)>& where = {}) const {
    int n = 0;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) n += Inked(x, y) && (!where || where(x, y));
    return n;
  }
  plat::UniqueBitmap bitmap;
  plat::UniqueDC dc;
};

// Ink of one colour for pen and brush, or a null pen with the brush only.
struct Ink {
  Ink(Surface& s, bool withPen) : pen(plat::CreatePen(plat::PS_SOLID, 1, kInk)), brush(plat::CreateSolidBrush(kInk)) {
    dc = s.dc.get();
    plat::SelectObject(dc, withPen ? pen.get() : plat::GetStockPen(plat::NULL_PEN));
    plat::SelectObject(dc, brush.get());
  }
  ~Ink() {
    plat::SelectObject(dc, plat::GetStockPen(plat::BLACK_PEN));
    plat::SelectObject(dc, plat::GetStockBrush(plat::WHITE_BRUSH));
  }
  plat::HDC dc;
  plat::UniquePen pen;
  plat::UniqueBrush brush;
};

// The ellipse's half width of row y, as the rows are computed (a = half the width, b = half the
// height, both truncated; b = 0 gives the full half width).
int HalfWidth(const RECT& box, int y) {
  const int a = (box.right - box.left) / 2, b = (box.bottom - box.top) / 2;
  if (b == 0) return a;
  const double d = y - (box.top + b);
  return int(std::trunc(std::sqrt(std::max(0.0, (1 - d * d / (double(b) * b)) * double(a) * a))));
}

class ClippedDraw : public ::testing::Test {
 protected:
  kelda::CQUILLARNView view;
};

TEST_F(ClippedDraw, FilledRectangleGivenRightToLeftComesBackOrderedAndClipped) {
  Surface s(200, 150);
  Ink ink(s, false);
  RECT r{120, 90, 30, 20};
  const RECT clip{0, 0, 200, 150};
  view.DrawRectClipped(s.dc.get(), &r, &clip, TRUE);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 90);
  // Without a pen the brush covers [l, r - 1) x [t, b - 1).
  EXPECT_EQ(s.Count([](int x, int y) { return !(x >= 30 && x < 119 && y >= 20 && y < 89); }), 0);
  EXPECT_EQ(s.Count(), 89 * 69);

  // Far outside the client, only the clipped part is drawn.
  Surface t(200, 150);
  Ink ink2(t, false);
  RECT far{-2000000000, 40, 2000000000, 50};
  view.DrawRectClipped(t.dc.get(), &far, &clip, TRUE);
  EXPECT_EQ(t.Count(), 199 * 9);
}

TEST_F(ClippedDraw, SweepAlongAnAxisIsTheUnionRectangle) {
  struct Case {
    RECT from, to;
  };
  const Case cases[] = {{{10, 10, 30, 30}, {50, 10, 70, 30}}, {{40, 60, 60, 80}, {40, 20, 60, 40}},
                        {{10, 10, 30, 30}, {10, 10, 30, 30}}};
  const RECT clip{0, 0, 200, 150};
  for (const Case& c : cases) {
    Surface s(200, 150);
    Ink ink(s, false);
    view.FillBrushSweep(s.dc.get(), c.from, c.to, &clip);
    const RECT u{std::min(c.from.left, c.to.left), std::min(c.from.top, c.to.top), std::max(c.from.right, c.to.right),
                 std::max(c.from.bottom, c.to.bottom)};
    EXPECT_EQ(s.Count([&](int x, int y) { return !(x >= u.left && x < u.right - 1 && y >= u.top && y < u.bottom - 1); }), 0);
    EXPECT_EQ(s.Count(), (u.right - u.left - 1) * (u.bottom - u.top - 1));
  }
}

TEST_F(ClippedDraw, DiagonalSweepIsTheHexagonWithoutNotches) {
  struct Case {
    RECT from, to;
  };
  // Both diagonals, both ways, and one cut by the clip on every side.
  const Case cases[] = {
      {{10, 10, 40, 40}, {90, 70, 120, 100}}, {{90, 70, 120, 100}, {10, 10, 40, 40}},
      {{10, 90, 40, 120}, {100, 20, 130, 50}}, {{100, 20, 130, 50}, {10, 90, 40, 120}},
      {{-500, -400, -400, -300}, {700, 500, 800, 600}},
  };
  const RECT clip{0, 0, 160, 130};
  for (const Case& c : cases) {
    Surface s(160, 130);
    Ink ink(s, false);
    view.FillBrushSweep(s.dc.get(), c.from, c.to, &clip);
    // Every pixel of both rectangles (within the clip) is covered.
    int missing = 0;
    for (const RECT& r : {c.from, c.to})
      for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom - 1, 129); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right - 1, 159); ++x) missing += !s.Inked(x, y);
    EXPECT_EQ(missing, 0);
    // Each row is one run, and consecutive runs overlap: a convex figure without notches.
    int rows = 0, prevL = 0, prevR = -1;
    for (int y = 0; y < 130; ++y) {
      int l = -1, r = -1, runs = 0;
      for (int x = 0; x < 160; ++x)
        if (s.Inked(x, y)) {
          if (x == 0 || !s.Inked(x - 1, y)) ++runs;
          if (l < 0) l = x;
          r = x;
        }
      if (l < 0) continue;
      EXPECT_EQ(runs, 1) << "row " << y;
      if (rows++ && (l > prevR + 1 || r < prevL - 1)) ADD_FAILURE() << "rows apart at " << y;
      prevL = l, prevR = r;
    }
    EXPECT_GT(rows, 0);
    // Nothing beyond the swept area: a pixel lies on the way when some rectangle between the
    // two places holds it (closed, one pixel of slack for the rounded clip crossings).
    auto onTheWay = [&](int x, int y) {
      double lo = 0, hi = 1;
      auto axis = [&](double v, double a0, double a1, double d) {
        if (d == 0) {
          if (v < a0 - 1 || v > a1 + 1) hi = -1;
          return;
        }
        double t0 = (v - a1 - 1) / d, t1 = (v - a0 + 1) / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0), hi = std::min(hi, t1);
      };
      axis(x, c.from.left, c.from.right, c.to.left - c.from.left);
      axis(y, c.from.top, c.from.bottom, c.to.top - c.from.top);
      return lo <= hi;
    };
    EXPECT_EQ(s.Count([&](int x, int y) { return !onTheWay(x, y); }), 0);
  }
}

TEST_F(ClippedDraw, SweepMissingTheClipDrawsNothingEvenWithAPen) {
  struct Case {
    RECT from, to, clip;
  };
  const Case cases[] = {
      {{10, 10, 30, 30}, {40, 40, 60, 60}, {100, 0, 200, 150}},      // wholly left
      {{0, 0, 20, 20}, {100, 100, 120, 120}, {90, 0, 150, 40}},      // past the top-right edge
      {{0, 0, 20, 20}, {100, 100, 120, 120}, {0, 80, 50, 150}},      // past the bottom-left edge
      {{0, 100, 20, 120}, {100, 0, 120, 20}, {0, 0, 40, 40}},        // past the top-left edge
      {{0, 100, 20, 120}, {100, 0, 120, 20}, {90, 90, 150, 150}},    // past the bottom-right edge
  };
  for (const Case& c : cases) {
    Surface s(200, 150);
    Ink ink(s, true);
    view.FillBrushSweep(s.dc.get(), c.from, c.to, &c.clip);
    EXPECT_EQ(s.Count(), 0) << c.clip.left << "," << c.clip.top;
  }
}

TEST_F(ClippedDraw, EllipseOfNoWidthIsALine) {
  Surface s(100, 100);
  Ink ink(s, true);
  const RECT clip{0, 0, 100, 100};
  view.DrawEllipseClipped(s.dc.get(), RECT{50, 10, 50, 60}, &clip, FALSE);
  EXPECT_EQ(s.Count([](int x, int y) { return x == 50 && y >= 10 && y < 60; }), 50);
  EXPECT_EQ(s.Count(), 50);
}

TEST_F(ClippedDraw, FilledEllipseRowsFollowTheHalfWidths) {
  Surface s(200, 160);
  Ink ink(s, true);
  const RECT box{20, 10, 181, 141};
  const RECT clip{0, 0, 200, 160};
  view.DrawEllipseClipped(s.dc.get(), box, &clip, TRUE);
  const int cx = box.left + (box.right - box.left) / 2;
  int wrong = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool row = y >= box.top && y < box.bottom;
      const int t = row ? HalfWidth(box, y) : -1;
      wrong += s.Inked(x, y) != (row && x >= cx - t && x < cx + t);
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ClippedDraw, OutlineCutByTheLeftEdgeBreaksAndRestartsARowEarly) {
  const RECT box{20, 10, 180, 140};
  const RECT cut{60, 0, 200, 150}, whole{0, 0, 200, 150};
  Surface clipped(200, 150), full(200, 150);
  {
    Ink ink(clipped, true);
    view.DrawEllipseClipped(clipped.dc.get(), box, &cut, FALSE);
  }
  {
    Ink ink(full, true);
    view.DrawEllipseClipped(full.dc.get(), box, &whole, FALSE);
  }
  // Inside the clip both draw the same arcs.
  int differ = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 60; x < 200; ++x) differ += clipped.Inked(x, y) != full.Inked(x, y);
  EXPECT_EQ(differ, 0);
  // Left of the clip only the segments that leave and re-enter it remain.
  const int leftFull = full.Count([](int x, int) { return x < 60; });
  const int leftClipped = clipped.Count([](int x, int) { return x < 60; });
  EXPECT_GT(leftFull, 100);
  EXPECT_LT(leftClipped, leftFull / 4);
  // The arc re-enters at the first row below the middle whose left point is inside again; the
  // polyline restarts with the point of the row before, outside the clip.
  const int cx = box.left + (box.right - box.left) / 2;
  int reenter = -1;
  for (int y = (box.top + box.bottom) / 2; y < box.bottom && reenter < 0; ++y)
    if (cx - HalfWidth(box, y) >= cut.left) reenter = y;
  ASSERT_GT(reenter, 0);
  const int before = cx - HalfWidth(box, reenter - 1);
  ASSERT_LT(before, cut.left);
  EXPECT_TRUE(clipped.Inked(before, reenter - 1));
  // Two rows further up, where both points lie outside, nothing is drawn.
  EXPECT_FALSE(clipped.Inked(cx - HalfWidth(box, reenter - 3), reenter - 3));
}

TEST_F(ClippedDraw, EllipsesOneAndTwoPixelsHighDrawTheirRowsOnly) {
  for (int height : {1, 2}) {
    for (BOOL filled : {TRUE, FALSE}) {
      for (int width : {20, 3, 1}) {
        Surface s(120, 60);
        Ink ink(s, true);
        const RECT box{40, 20, 40 + width, 20 + height};
        const RECT clip{0, 0, 120, 60};
        view.DrawEllipseClipped(s.dc.get(), box, &clip, filled);
        EXPECT_EQ(s.Count([&](int x, int y) { return y < box.top || y >= box.bottom || x < box.left || x > box.right; }), 0)
            << "height " << height << " width " << width << " filled " << filled;
        // The last row spans the whole width.
        if (width > 1) {
          EXPECT_TRUE(s.Inked(box.left, box.bottom - 1)) << height << " " << width << " " << filled;
        }
      }
    }
  }
}

TEST_F(ClippedDraw, PolygonRowsThroughVerticesCountTurnsTwiceAndContinuationsOnce) {
  const RECT clip{0, 0, 120, 100};
  // An M: its two tops at row 10 turn, its middle bottom at row 40 turns.
  {
    Surface s(120, 100);
    Ink ink(s, true);
    const POINT m[] = {{10, 60}, {10, 10}, {50, 40}, {90, 10}, {90, 60}, {10, 60}};
    view.DrawPolygonClipped(s.dc.get(), m, 6, &clip, TRUE);
    EXPECT_EQ(s.Count([](int, int y) { return y == 10; }), 0);
    for (int x = 10; x < 90; ++x) EXPECT_TRUE(s.Inked(x, 40)) << x;
    EXPECT_FALSE(s.Inked(50, 30));
    EXPECT_TRUE(s.Inked(20, 30));
  }
  // A left side bent outwards at (30, 30), where the outline goes on upwards.
  {
    Surface s(120, 100);
    Ink ink(s, true);
    const POINT p[] = {{40, 10}, {80, 10}, {80, 50}, {40, 50}, {30, 30}, {40, 10}};
    view.DrawPolygonClipped(s.dc.get(), p, 6, &clip, TRUE);
    EXPECT_EQ(s.Count([](int, int y) { return y == 30; }), 50);
    for (int x = 30; x < 80; ++x) EXPECT_TRUE(s.Inked(x, 30)) << x;
  }
  // Outline: the lines between the points, the last point not drawn.
  {
    Surface s(120, 100);
    Ink ink(s, true);
    const POINT p[] = {{10, 10}, {60, 10}, {60, 50}};
    view.DrawPolygonClipped(s.dc.get(), p, 3, &clip, FALSE);
    EXPECT_EQ(s.Count(), 50 + 40);
    EXPECT_FALSE(s.Inked(60, 50));
  }
}

TEST_F(ClippedDraw, TransparentBitmapLeavesOutItsKeyColour) {
  const COLORREF key = RGB(0, 255, 0);
  plat::UniqueBitmap source(plat::CreateBitmap(30, 20, 1, 32, nullptr));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) source->SetPixel(x, y, key);
  Surface s(80, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) s.bitmap->SetPixel(x, y, RGB(x * 3, y * 4, 77));
  const std::vector<uint8_t> before = s.Bytes();
  view.DrawTransparentBitmap(s.dc.get(), 10, 12, 30, 20, source.get(), 0, 0, key, nullptr);
  EXPECT_EQ(s.Bytes(), before);

  // Opaque pixels land, keyed ones keep the target.
  for (int x = 0; x < 30; ++x) source->SetPixel(x, 5, RGB(200, 10, 30));
  view.DrawTransparentBitmap(s.dc.get(), 10, 12, 20, 10, source.get(), 4, 2, key, nullptr);
  for (int x = 0; x < 80; ++x)
    for (int y = 0; y < 60; ++y) {
      const bool opaque = y == 15 && x >= 10 && x < 30;
      EXPECT_EQ(s.At(x, y), opaque ? RGB(200, 10, 30) : RGB(x * 3, y * 4, 77)) << x << "," << y;
    }
}

TEST_F(ClippedDraw, XorPreviewsDrawnTwiceRestoreAtEveryZoom) {
  const int w = 320, h = 240;
  const RECT client{0, 0, w, h};
  for (double zoom : {0.0625, 1.0, 4.0}) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.bitmap->SetPixel(x, y, RGB(x, y, (x ^ y) & 0xFF));
    const std::vector<uint8_t> before = s.Bytes();
    plat::UniquePen pen(plat::CreatePen(plat::PS_SOLID, 1, RGB(255, 255, 255)));
    plat::UniqueBrush brush(plat::CreateSolidBrush(RGB(0, 128, 255)));
    plat::SelectObject(s.dc.get(), pen.get());
    plat::SelectObject(s.dc.get(), brush.get());
    // Figures of a page 40,000 pixels across, seen through a window near its middle.
    const POINT origin{static_cast<LONG>(20000 * zoom), static_cast<LONG>(15000 * zoom)};
    POINT a{-5000, -9000}, b{60000, 52000}, c{19990, 14990}, d{20040, 15030};
    view.ImageToClientRect(&a, &b, &origin, &zoom);
    view.ImageToClientRect(&c, &d, &origin, &zoom);
    const RECT big{a.x, a.y, b.x, b.y}, small{c.x, c.y, d.x, d.y};
    const RECT moved{small.left + 37, small.top + 23, small.right + 37, small.bottom + 23};
    const POINT polygon[] = {{a.x, b.y}, {c.x, a.y}, {b.x, d.y}, {d.x, b.y}, {a.x, b.y}};
    for (int rop2 : {plat::R2_XORPEN, plat::R2_NOTXORPEN, plat::R2_NOT}) {
      plat::SetROP2(s.dc.get(), rop2);
      for (int pass = 0; pass < 2; ++pass) {
        for (BOOL filled : {FALSE, TRUE}) {
          RECT r1 = big, r2 = small;
          view.DrawRectClipped(s.dc.get(), &r1, &client, filled);
          view.DrawRectClipped(s.dc.get(), &r2, &client, filled);
          view.DrawEllipseClipped(s.dc.get(), big, &client, filled);
          view.DrawEllipseClipped(s.dc.get(), small, &client, filled);
          view.DrawPolygonClipped(s.dc.get(), polygon, 5, &client, filled);
        }
        view.FillBrushSweep(s.dc.get(), small, moved, &client);
        view.FillBrushSweep(s.dc.get(), big, RECT{big.left + 999999, big.top - 777777, big.right + 999999,
                                                  big.bottom - 777777}, &client);
        if (pass == 0) {
          EXPECT_NE(s.Bytes(), before) << "something is drawn at zoom " << zoom;
        }
      }
      EXPECT_EQ(s.Bytes(), before) << "zoom " << zoom << " rop2 " << rop2;
    }
    plat::SelectObject(s.dc.get(), plat::GetStockPen(plat::BLACK_PEN));
    plat::SelectObject(s.dc.get(), plat::GetStockBrush(plat::WHITE_BRUSH));
  }
}

TEST_F(ClippedDraw, ImageRectanglesConvertWithTheViewsZoomAndOrigin) {
  view.SetZoom(nullptr, 2.0);
  POINT a{-3, 5}, b{10, 11};
  const POINT origin{4, 6};
  view.ImageToClientRect(&a, &b, &origin, nullptr);
  EXPECT_EQ(a.x, -10);  // -3 x 2 rounds toward minus infinity to -6, less the origin
  EXPECT_EQ(a.y, 4);
  EXPECT_EQ(b.x, 16);
  EXPECT_EQ(b.y, 16);
  const double quarter = 0.25;
  POINT c{7, -7}, d{0, 0};
  view.ImageToClientRect(&c, &d, &origin, &quarter);
  EXPECT_EQ(c.x, 1 - 4);
  EXPECT_EQ(c.y, -2 - 6);
  const RECT r{10, 10, 20, 20};
  EXPECT_FALSE(kelda::CQUILLARNView::IsPointOutsideRect(r, 20, 20));
  EXPECT_TRUE(kelda::CQUILLARNView::IsPointOutsideRect(r, 21, 15));
  EXPECT_TRUE(kelda::CQUILLARNView::IsPointOutsideRect(r, 15, 9));
}

}  // namespace

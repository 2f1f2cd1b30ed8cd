// The zoom view's arithmetic: the one rounding rule, the zoom caps, scroll units above 32767
// positions, the default steps, line clipping, centring, wheel and rubber band, and the fit of a
// window without size.

#include <gtest/gtest.h>

#include "tests/app/ViewTestSupport.h"

using namespace viewtest;
using kelda::CZoomView;

namespace {

TEST(ZoomViewArithmetic, ConversionsRoundTowardMinusInfinityAtAndBelowZero) {
  kelda::CQUILLARNView view;
  // At 0.5 the point 1 scales to 0.5 and becomes 0, while -1 scales to -0.5 and must become -1. A
  // plain cast to int would cut toward zero and give 0 for both, so the negative point is what
  // tells the two rules apart.
  view.SetZoom(nullptr, 0.5);
  POINT in[3] = {{1, 1}, {0, 0}, {-1, -1}};
  view.ImageToZoomed(in, 3);
  EXPECT_EQ(in[0].x, 0);
  EXPECT_EQ(in[1].x, 0);
  EXPECT_EQ(in[2].x, -1);

  // The way back divides and follows the same rule: 3 / 2 = 1.5 gives 1, and -3 / 2 = -1.5 gives
  // -2.
  view.SetZoom(nullptr, 2.0);
  POINT back[2] = {{3, 3}, {-3, -3}};
  view.ZoomedToImage(back, 2);
  EXPECT_EQ(back[0].y, 1);
  EXPECT_EQ(back[1].y, -2);

  // A factor passed by pointer replaces the view's own zoom for that call. The view still stands
  // at 2.0, which would give 14, but 7 * 0.25 = 1.75 gives 1.
  const double f = 0.25;
  POINT p{7, -7};
  view.ImageToZoomed(&p, 1, &f);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, -2);
}

TEST(ZoomViewArithmetic, ZoomOperationsKeepTheirCaps) {
  struct Case {
    double start;
    int op;  // 0 SetZoom, 1 ZoomIn, 2 ZoomOut
    double factor;
    double result;
  };
  // Results above 4.0 are cut to 4.0, both when stepping (3 * 2 = 6) and when setting 8.0
  // directly. The lower cap of 0.0625 holds for ZoomOut (0.1 / 2 = 0.05 is raised) but not for
  // SetZoom, which accepts 0.01. A zero or negative zoom and a zero step factor leave the zoom as
  // it was.
  const Case cases[] = {
      {3.0, 1, 2.0, 4.0},  {4.0, 1, 2.0, 4.0},    {0.1, 2, 2.0, 0.0625}, {1.0, 2, 2.0, 0.5},
      {1.0, 0, 0.01, 0.01}, {2.0, 0, 0.0, 2.0},   {2.0, 0, 8.0, 4.0},    {1.0, 0, -1.0, 1.0},
      {1.0, 1, 0.0, 1.0},  {1.0, 2, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    kelda::CQUILLARNView view;
    view.SetZoom(nullptr, c.start);
    if (c.op == 0) view.SetZoom(nullptr, c.factor);
    if (c.op == 1) view.ZoomIn(nullptr, c.factor);
    if (c.op == 2) view.ZoomOut(nullptr, c.factor);
    EXPECT_DOUBLE_EQ(view.GetZoom(), c.result) << c.start << " op " << c.op << " by " << c.factor;
  }
}

TEST(ZoomViewArithmetic, LineClippingCases) {
  const RECT r{10, 10, 100, 50};
  struct alignas(4) Case {
    POINT a, b;
    POINT ca, cb;
    bool drawn;
  };
  // The sloped case falls 55 over 110, or 0.5 per unit, so it enters at x = 10 with y = 15 and
  // reaches y = 50 at x = 80. The line from (0, 0) to (5, 200) spans the full height but has both
  // ends left of the rectangle, which is enough to reject it.
  const Case cases[] = {
      {{20, 20}, {80, 40}, {20, 20}, {80, 40}, true},     // inside
      {{0, 30}, {50, 30}, {10, 30}, {50, 30}, true},      // from outside the left edge
      {{50, 30}, {150, 30}, {50, 30}, {100, 30}, true},   // out through the right edge
      {{20, 0}, {80, 5}, {}, {}, false},                  // both above
      {{0, 0}, {5, 200}, {}, {}, false},                  // both left
      {{0, 10}, {110, 65}, {10, 15}, {80, 50}, true},     // left edge in, bottom edge out
      {{55, 0}, {55, 60}, {55, 10}, {55, 50}, true},      // vertical through
      {{10, 50}, {100, 10}, {10, 50}, {100, 10}, true},   // the closed edges count as inside
  };
  for (const Case& c : cases) {
    // ClipLine moves the end points in place, so it works on copies and the table stays intact.
    POINT a = c.a, b = c.b;
    EXPECT_EQ(CZoomView::ClipLine(r, a, b), c.drawn) << c.a.x << "," << c.a.y;
    // The end points are checked only for a drawn line; what a rejected one leaves in them is not
    // part of the rule.
    if (!c.drawn) continue;
    EXPECT_EQ(a.x, c.ca.x);
    EXPECT_EQ(a.y, c.ca.y);
    EXPECT_EQ(b.x, c.cb.x);
    EXPECT_EQ(b.y, c.cb.y);
  }
  // The codes are bits that add up. (5, 60) lies left of 10 and below 50, (101, 9) right of 100
  // and above 10, so each corner region sets two bits.
  EXPECT_EQ(CZoomView::GetOutCode(r, POINT{5, 60}), 1 | 8);
  EXPECT_EQ(CZoomView::GetOutCode(r, POINT{101, 9}), 2 | 4);
}

class ZoomViewWindow : public ViewFixture {};

TEST_F(ZoomViewWindow, ScrollUnitsCountExtentsAbove32767) {
  struct Case {
    int extent, unit;
  };
  // The unit is the extent divided by 32767, rounded up. 65535 needs 3, because with 2 pixels per
  // position the range would still be just over 32767.
  for (const Case c : {Case{32767, 1}, Case{32768, 2}, Case{65535, 3}}) {
    Show(300, 200);
    view->SetImageSize(SIZE{c.extent, 100}, SIZE{100, 100}, SIZE{10, 10});
    view->SetZoom(nullptr, 1.0);
    EXPECT_EQ(view->GetScrollUnit().cx, c.unit) << c.extent;
    int lo = 0, hi = 0;
    view->GetScrollRange(ui::SB_HORZ, &lo, &hi);
    EXPECT_LE(hi, 32767);
    // The last position shows the image's right edge.
    view->OnHScroll(ui::SB_BOTTOM, 0);
    // Positions are whole units, so the end may fall short by up to one unit: for 65535 the right
    // edge must reach at least 65532.
    EXPECT_GE(view->GetScrollOrigin().x + view->GetClientRect().right, c.extent - c.unit) << c.extent;
  }
}

TEST_F(ZoomViewWindow, DefaultStepsOfATinyExtent) {
  Show(300, 200);
  // Zero page and line sizes ask for the defaults, a tenth and a hundredth of the extent. For 5
  // both divisions give 0; the line step is raised to 1 so that it still moves, the page step is
  // not.
  view->SetImageSize(SIZE{5, 5}, SIZE{0, 0}, SIZE{0, 0});
  EXPECT_EQ(view->GetScaledPageStep().cx, 0);
  EXPECT_EQ(view->GetScaledLineStep().cx, 1);
  view->SetImageSize(SIZE{1000, 5}, SIZE{0, 0}, SIZE{0, 0});
  EXPECT_EQ(view->GetScaledPageStep().cx, 100);
  EXPECT_EQ(view->GetScaledLineStep().cx, 10);
}

TEST_F(ZoomViewWindow, SmallImageIsCentredWithoutBars) {
  AddPage(GreyImage(100, 60, ChartValue));
  Show(300, 200);
  view->SetZoom(nullptr, 1.0);
  view->UpdateWindow();
  EXPECT_FALSE(view->IsScrollBarShown(ui::SB_HORZ));
  EXPECT_FALSE(view->IsScrollBarShown(ui::SB_VERT));
  // The spare room is split evenly: (300 - 100) / 2 = 100 and (200 - 60) / 2 = 70. The origin is
  // the negative of that margin and the drawing offset the positive, so client point (100, 70) is
  // image point (0, 0).
  EXPECT_EQ(view->GetScrollOrigin().x, -100);
  EXPECT_EQ(view->GetScrollOrigin().y, -70);
  EXPECT_EQ(view->GetDrawingOffset().x, 100);
  EXPECT_EQ(view->GetDrawingOffset().y, 70);
  const POINT p = view->ClientToImage(100, 70);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST_F(ZoomViewWindow, WheelWithCtrlOrShiftScrollsNothing) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(200, 150);
  view->SetZoom(nullptr, 1.0);
  const int before = view->GetScrollPos(ui::SB_VERT);
  // False means the wheel message was not used. Without a modifier, the same backward notch
  // scrolls down three line steps.
  EXPECT_FALSE(view->OnMouseWheel(ui::MK_CONTROL, -120, POINT{0, 0}));
  EXPECT_FALSE(view->OnMouseWheel(ui::MK_SHIFT, -120, POINT{0, 0}));
  EXPECT_EQ(view->GetScrollPos(ui::SB_VERT), before);
  EXPECT_TRUE(view->OnMouseWheel(0, -120, POINT{0, 0}));
  EXPECT_EQ(view->GetScrollPos(ui::SB_VERT), before + 3 * view->GetScaledLineStep().cy);
}

TEST_F(ZoomViewWindow, OneScreenPerNotchWithOnlyAHorizontalBarPagesLeftAndRight) {
  ui::Metrics m;
  // A negative line count stands for one screen per notch.
  m.wheelLines = -1;
  ui::SetMetrics(m);
  AddPage(GreyImage(2000, 40, ChartValue));
  Show(300, 200);
  view->SetZoom(nullptr, 1.0);
  ASSERT_TRUE(view->IsScrollBarShown(ui::SB_HORZ));
  ASSERT_FALSE(view->IsScrollBarShown(ui::SB_VERT));
  // Starting at the left end leaves room for a whole page to the right, so the step back returns
  // exactly to the start.
  view->OnHScroll(ui::SB_TOP, 0);
  const int page = view->GetScaledPageStep().cx;
  const int start = view->GetScrollPos(ui::SB_HORZ);
  EXPECT_TRUE(view->OnMouseWheel(0, -120, POINT{0, 0}));  // backward: right
  EXPECT_EQ(view->GetScrollPos(ui::SB_HORZ), start + page);
  EXPECT_TRUE(view->OnMouseWheel(0, 120, POINT{0, 0}));  // forward: left
  EXPECT_EQ(view->GetScrollPos(ui::SB_HORZ), start);
}

TEST_F(ZoomViewWindow, RubberBandDrawnTwiceAndEscapeLeaveTheStoreAsItWas) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  const auto before = Bytes(view->BackingStore());
  view->OnRButtonDown(0, POINT{20, 30});
  view->OnMouseMove(ui::MK_RBUTTON, POINT{150, 120});
  EXPECT_NE(Bytes(view->BackingStore()), before);
  // Drawing the band a second time erases it, so this pair leaves the picture unchanged. The next
  // mouse move relies on that, since it has to remove the old band before it draws the new one.
  view->DrawZoomRect();
  view->DrawZoomRect();
  view->OnMouseMove(ui::MK_RBUTTON, POINT{200, 100});
  // Confining the cursor here gives Escape something to release; GetClipCursor then reports no
  // confinement.
  const RECT confine{0, 0, 100, 100};
  ui::ClipCursor(&confine);
  h.Key(*view, ui::VK_ESCAPE);
  EXPECT_EQ(view->GetZoomDragState(), 0);
  RECT clip;
  EXPECT_FALSE(ui::GetClipCursor(&clip));
  EXPECT_EQ(Bytes(view->BackingStore()), before);
}

TEST_F(ZoomViewWindow, RubberBandReleasedOutsideOrFlatChangesNothing) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  const double fit = view->GetZoom();
  const auto before = Bytes(view->BackingStore());
  struct Case {
    POINT down, up;
  };
  // The first band ends at x = 400 in a window 320 wide, the second has no width and the third no
  // height. None may change the zoom or leave band pixels behind.
  for (const Case c : {Case{{20, 30}, {400, 100}}, Case{{20, 30}, {20, 200}}, Case{{20, 30}, {200, 30}}}) {
    view->OnRButtonDown(0, c.down);
    view->OnMouseMove(ui::MK_RBUTTON, c.up);
    view->OnRButtonUp(0, c.up);
    view->UpdateWindow();
    EXPECT_DOUBLE_EQ(view->GetZoom(), fit);
    EXPECT_EQ(Bytes(view->BackingStore()), before);
  }
  // A real band zooms to it.
  view->OnRButtonDown(0, POINT{0, 0});
  // At the fit zoom of 0.5 this 80 x 60 band covers 160 x 120 image pixels. 321 / 160 is about
  // 2.006 and 241 / 120 about 2.008, so the width decides.
  view->OnMouseMove(ui::MK_RBUTTON, POINT{80, 60});
  view->OnRButtonUp(0, POINT{80, 60});
  EXPECT_DOUBLE_EQ(view->GetZoom(), 321.0 / 160);  // the smaller of (240 + 1) / 120 and (320 + 1) / 160
}

TEST_F(ZoomViewWindow, FitOfAWindowWithoutWidthKeepsTheZoom) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  // With no client width a fit has nothing to divide into, so the last usable zoom must survive,
  // and the page-change update must not bring it to zero either.
  Resize(0, 240);
  ASSERT_EQ(view->GetClientRect().right, 0);
  view->ZoomToFit();
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  const POINT p = view->GetCenterImagePoint();
  EXPECT_GE(p.x, -1);
  view->OnUpdate(nullptr, kelda::kHintPageChanged, nullptr);
  EXPECT_GT(view->GetZoom(), 0.0);
  // Once the window has a size again, fitting works as usual: half of 320 x 240 in each direction
  // halves the zoom from 0.5 to 0.25.
  Resize(160, 120);
  view->ZoomToFit();
  view->UpdateWindow();
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.25);
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH).count, 0);
}

}  // namespace

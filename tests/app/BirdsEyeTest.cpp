// The bird's-eye frame and view headless: the page fitted and centred with the green marker on
// the main view's visible area, the marker drag to the scroll limits, a key that cancels it, a
// flat band that zooms nothing, closing and making it again, and a press passed on to the main
// view's edit shape.

#include <gtest/gtest.h>

#include "app/BirdsEyeView.h"
#include "tests/app/ViewToolsSupport.h"

using namespace viewtest;
using namespace kelda;

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);

class BirdsEye : public ToolsFixture {
 protected:
  CBirdsEyeView* Open() {
    view->OnCmdMsg(ID_VIEW_BIRDS_EYE, ui::kCommand);
    h.Pump();
    CBirdsEyeView* b = view->GetBirdsEyeView();
    if (b) b->UpdateWindow();
    return b;
  }
  // The marker's rectangle in the overview's client coordinates.
  static RECT Marker(CBirdsEyeView& b, const CQUILLARNView& main) {
    const RECT v = main.GetVisibleImageRect();
    POINT z[2] = {{v.left, v.top}, {v.right, v.bottom}};
    b.ImageToZoomed(z, 2);
    const POINT o = b.GetDrawingOffset();
    return RECT{z[0].x + o.x, z[0].y + o.y, z[1].x + o.x, z[1].y + o.y};
  }
};

TEST_F(BirdsEye, PageFittedAndCentredWithTheMarkerOnTheVisibleArea) {
  AddPage(GreyImage(kW, 240, ChartValue));
  ShowRec(320, 240);
  view->OnCmdMsg(ID_VIEW_ZOOM_1_1, ui::kCommand);
  CBirdsEyeView* b = Open();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(view->IsBirdsEyeWanted());
  const RECT place = b->GetFrame().GetPlacement();
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.top, 0);
  EXPECT_EQ(place.right - place.left, CBirdsEyeFrame::kSize);
  EXPECT_EQ(place.bottom - place.top, CBirdsEyeFrame::kSize);
  // A page twice as wide as high in a client 140 x 125: fitted across, centred down.
  const RECT c = b->GetClientRect();
  EXPECT_EQ(c.right, 140);
  EXPECT_EQ(c.bottom, 140 - ui::CaptionFrame::kCaptionHeight);
  EXPECT_EQ(b->GetDrawingOffset().x, 0);
  EXPECT_GT(b->GetDrawingOffset().y, 20);
  const plat::CBitmap& store = b->BackingStore();
  EXPECT_EQ(store.GetPixel(70, 2), plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  const RECT m = Marker(*b, *view);
  EXPECT_EQ(store.GetPixel(m.left, (m.top + m.bottom) / 2), kGreen);
  EXPECT_EQ(store.GetPixel(m.left - 1, (m.top + m.bottom) / 2), kGreen);
  EXPECT_EQ(store.GetPixel(m.right - 1, m.top + 1), kGreen);
}

TEST_F(BirdsEye, MarkerDraggedPastTheEdgeScrollsToTheLimitsAndAKeyCancels) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  view->OnCmdMsg(ID_VIEW_ZOOM_1_1, ui::kCommand);
  CBirdsEyeView* b = Open();
  ASSERT_NE(b, nullptr);
  // A key during the drag: the overview's store and the main view as before.
  const auto store = Bytes(b->BackingStore());
  const POINT origin = view->GetScrollOrigin();
  h.Mouse(*b, ui::WM_LBUTTONDOWN, POINT{70, 60}, ui::MK_LBUTTON);
  ASSERT_TRUE(b->IsMarkerDragging());
  h.Mouse(*b, ui::WM_MOUSEMOVE, POINT{90, 70}, ui::MK_LBUTTON);
  h.Key(*view, ui::VK_ESCAPE);
  EXPECT_FALSE(b->IsMarkerDragging());
  b->RefreshVisibleRect();
  EXPECT_EQ(Bytes(b->BackingStore()), store);
  EXPECT_EQ(view->GetScrollOrigin().x, origin.x);
  EXPECT_EQ(view->GetScrollOrigin().y, origin.y);
  h.Mouse(*b, ui::WM_LBUTTONUP, POINT{90, 70});
  h.Pump();
  // Past the bottom-right corner: the main view stops at its limits, the marker where it is.
  h.Mouse(*b, ui::WM_LBUTTONDOWN, POINT{70, 60}, ui::MK_LBUTTON);
  h.Mouse(*b, ui::WM_MOUSEMOVE, POINT{139, 124}, ui::MK_LBUTTON);
  h.Mouse(*b, ui::WM_LBUTTONUP, POINT{139, 124});
  h.Pump();
  const RECT v = view->GetVisibleImageRect();
  EXPECT_EQ(v.right, kW);
  EXPECT_EQ(v.bottom, kH);
  b->UpdateWindow();
  const RECT m = Marker(*b, *view);
  EXPECT_EQ(b->BackingStore().GetPixel(m.left, (m.top + m.bottom) / 2), kGreen);
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH).count, 0);
}

TEST_F(BirdsEye, AFlatBandZoomsNothingAndARealOneZoomsTheMainView) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  CBirdsEyeView* b = Open();
  ASSERT_NE(b, nullptr);
  const double zoom = view->GetZoom();
  h.Mouse(*b, ui::WM_RBUTTONDOWN, POINT{40, 40}, ui::MK_RBUTTON);
  h.Mouse(*b, ui::WM_MOUSEMOVE, POINT{40, 90}, ui::MK_RBUTTON);
  h.Mouse(*b, ui::WM_RBUTTONUP, POINT{40, 90});
  h.popup = [](QMenu&) -> uint32_t { return 0; };
  h.Pump();
  EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
  h.Mouse(*b, ui::WM_RBUTTONDOWN, POINT{40, 40}, ui::MK_RBUTTON);
  h.Mouse(*b, ui::WM_MOUSEMOVE, POINT{60, 55}, ui::MK_RBUTTON);
  h.Mouse(*b, ui::WM_RBUTTONUP, POINT{60, 55});
  h.Pump();
  EXPECT_GT(view->GetZoom(), zoom);
}

TEST_F(BirdsEye, ClosingTurnsTheFlagOffAndTheNextCommandMakesANewOne) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  CBirdsEyeView* b = Open();
  ASSERT_NE(b, nullptr);
  CBirdsEyeFrame& frame = b->GetFrame();
  const POINT closeBox = frame.ClientToScreen(POINT{CBirdsEyeFrame::kSize - 5, 5});
  frame.OnNcMouse(ui::WM_NCLBUTTONDOWN, closeBox);
  frame.OnNcMouse(ui::WM_NCLBUTTONUP, closeBox);
  EXPECT_FALSE(view->IsBirdsEyeWanted());
  EXPECT_EQ(view->GetBirdsEyeView(), nullptr);
  CBirdsEyeView* again = Open();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(view->IsBirdsEyeWanted());
  // 33004 then hides and shows it.
  view->OnCmdMsg(ID_VIEW_BIRDS_EYE, ui::kCommand);
  EXPECT_FALSE(again->GetFrame().IsWindowVisible());
  view->OnCmdMsg(ID_VIEW_BIRDS_EYE, ui::kCommand);
  EXPECT_TRUE(again->GetFrame().IsWindowVisible());
  // The frame stays inside the main view when it is moved or the view shrinks.
  again->GetFrame().MoveWindow(RECT{300, 200, 440, 340});
  EXPECT_EQ(again->GetFrame().GetPlacement().left, 320 - 140);
  Resize(200, 150);
  EXPECT_EQ(again->GetFrame().GetPlacement().left, view->GetClientRect().right - 140);
  EXPECT_EQ(again->GetFrame().GetPlacement().top, std::max<LONG>(0, view->GetClientRect().bottom - 140));
}

TEST_F(BirdsEye, WithAnEditShapeStartedAPressReachesTheMainViewConverted) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  CBirdsEyeView* b = Open();
  ASSERT_NE(b, nullptr);
  b->GetFrame().MoveWindow(RECT{100, 50, 240, 190});
  StartEdit(7, true);
  h.Mouse(*b, ui::WM_LBUTTONDOWN, POINT{10, 20}, ui::MK_LBUTTON);
  EXPECT_FALSE(b->IsMarkerDragging());
  h.Pump();
  const POINT at = view->ScreenToClient(b->ClientToScreen(POINT{10, 20}));
  EXPECT_TRUE(calls.Has("Down " + std::to_string(at.x) + "," + std::to_string(at.y)));
  EXPECT_EQ(at.x, 110);
  EXPECT_EQ(at.y, 50 + ui::CaptionFrame::kCaptionHeight + 20);
  view->SetCurrentEdit(nullptr, 0);
}

}  // namespace

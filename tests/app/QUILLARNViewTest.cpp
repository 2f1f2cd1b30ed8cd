// The main image view headless: its backing store against the picture computed from the page's
// pixels at every zoom command and after scrolling, the workspace around a small page, overlays
// that are never doubled, the keys, the update handlers and indicators, the hints, and a
// document without pages.

#include <gtest/gtest.h>

#include "app/ChildFrame.h"
#include "edit/VEdit.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Command.h"
#include "tests/app/ViewTestSupport.h"

using namespace viewtest;
using namespace kelda;

namespace {

// The route holds only the view, so whatever is filled in comes from the view's own update
// handler. Callers dereference text_, check_ and enabled_ straight away, so ask only about ids
// whose handler sets the field being read.
ui::CommandState Update(CQUILLARNView& view, uint32_t id) {
  ui::CommandState s(id);
  ui::RouteUpdate(ui::Route{&view}, s);
  return s;
}

class MainView : public ViewFixture {};

TEST_F(MainView, SmallPageIsCentredInTheWorkspaceColour) {
  AddPage(GreyImage(100, 60, ChartValue));
  Show(320, 240);
  view->OnCmdMsg(ID_VIEW_ZOOM_1_1, ui::kCommand);
  view->UpdateWindow();
  // The page is centred at 1:1: (320 - 100) / 2 = 110 and (240 - 60) / 2 = 90. The pixel read
  // below at x = 109 is therefore the last workspace column left of the image, on a row the image
  // covers.
  EXPECT_EQ(view->GetDrawingOffset().x, 110);
  EXPECT_EQ(view->GetDrawingOffset().y, 90);
  EXPECT_EQ(view->BackingStore().GetPixel(109, 100), plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  EXPECT_EQ(Compare(*view, ChartValue, 100, 60).count, 0);
}

TEST_F(MainView, OnePixelHighImageAtASixteenthStillShowsItsRow) {
  // The second coordinate is ignored, so the expected value comes from row 0 whichever image row
  // Compare asks for.
  auto row = [](int x, int) { return ChartValue(x, 0); };
  AddPage(GreyImage(64, 1, row));
  Show(320, 240);
  view->OnCmdMsg(ID_VIEW_ZOOM_1_16, ui::kCommand);
  view->UpdateWindow();
  const Mismatch m = Compare(*view, row, 64, 1);
  EXPECT_EQ(m.count, 0) << m.first.x << "," << m.first.y;
  // 64 / 16 gives 4 pixels of width, which start at (320 - 4) / 2 = 158. A sixteenth of one row is
  // less than a pixel, yet row 120 must still carry the image's first value and not the workspace
  // colour.
  EXPECT_EQ(view->BackingStore().GetPixel(158, 120), RGB(ChartValue(0, 0), ChartValue(0, 0), ChartValue(0, 0)));
}

TEST_F(MainView, ChartAtEveryZoomCommandAndAfterScrolling) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  // No zoom command has run yet, so 0.5 is the zoom the view chose by itself when it was shown.
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH).count, 0);
  struct Case {
    uint32_t id;
    double zoom;
  };
  // The rows run in order on one view without a reset. The last three start from the zoom left by
  // the row before: 33002 goes from 4.0 to 2.0, 33001 back to 4.0 and 33000 down to 0.5, so
  // reordering them changes the expected values.
  const Case cases[] = {{33005, 1.0 / 16}, {33006, 1.0 / 8}, {33007, 0.25}, {33008, 0.5}, {33009, 1.0},
                        {33010, 2.0},      {33011, 4.0},     {33002, 2.0},  {33001, 4.0}, {33000, 0.5}};
  for (const Case& c : cases) {
    view->OnCmdMsg(c.id, ui::kCommand);
    view->UpdateWindow();
    // An assertion, because the picture and scroll checks below mean nothing for this row once the
    // zoom is wrong.
    ASSERT_DOUBLE_EQ(view->GetZoom(), c.zoom) << c.id;
    Mismatch m = Compare(*view, ChartValue, kW, kH);
    EXPECT_EQ(m.count, 0) << c.id << " at " << m.first.x << "," << m.first.y;
    if (c.zoom < 1.0 || c.id == 33000) continue;
    // Scrolled by line and by page, by bar and by key; only the uncovered strips are redrawn.
    for (uint32_t code : {ui::SB_LINEDOWN, ui::SB_PAGEDOWN, ui::SB_LINEUP}) {
      // The loop compares right after the handler, with no UpdateWindow call of its own, so an
      // error left by one scroll is caught before the next one moves it.
      view->OnVScroll(code, 0);
      m = Compare(*view, ChartValue, kW, kH);
      EXPECT_EQ(m.count, 0) << c.id << " v" << code << " at " << m.first.x << "," << m.first.y;
    }
    h.Key(*view, ui::VK_RIGHT);
    m = Compare(*view, ChartValue, kW, kH);
    EXPECT_EQ(m.count, 0) << c.id << " right at " << m.first.x << "," << m.first.y;
    // Shift is delivered as its own key-down message and stays held while VK_RIGHT is pressed,
    // which turns the step right into a page right. The key-up afterwards matters: without it the
    // next row's plain VK_RIGHT would also count as shifted.
    ui::Message shift;
    shift.message = ui::WM_KEYDOWN;
    shift.key = ui::VK_SHIFT;
    ui::DeliverInput(*view, shift);
    h.Key(*view, ui::VK_RIGHT);
    shift.message = ui::WM_KEYUP;
    ui::DeliverInput(*view, shift);
    m = Compare(*view, ChartValue, kW, kH);
    EXPECT_EQ(m.count, 0) << c.id << " page right at " << m.first.x << "," << m.first.y;
  }
}

TEST_F(MainView, ScrollingByLineAndPageMovesByTheSteps) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  view->OnCmdMsg(ID_VIEW_ZOOM_1_1, ui::kCommand);
  // Starting from the top makes the positions absolute: a line step gives 0 + 10 = 10 and a page
  // step 10 + 100 = 110.
  view->OnVScroll(ui::SB_TOP, 0);
  view->OnVScroll(ui::SB_LINEDOWN, 0);
  EXPECT_EQ(view->GetScrollOrigin().y, 10);
  view->OnVScroll(ui::SB_PAGEDOWN, 0);
  EXPECT_EQ(view->GetScrollOrigin().y, 110);
  // At 1/4 of a larger page the steps scale and positions stay on whole image pixels.
  view->OnCmdMsg(33007, ui::kCommand);
  // The steps of 10 and 100 are multiplied by 0.25: 2.5 is cut to 2, and 100 becomes exactly 25.
  EXPECT_EQ(view->GetScaledLineStep().cy, 2);
  EXPECT_EQ(view->GetScaledPageStep().cy, 25);
}

// An edit shape whose preview is an inverted frame around an image rectangle.
class FrameEdit : public StubEdit {
 public:
  // The rectangle is kept in image pixels, so it stays on the same part of the page while the view
  // scrolls or zooms.
  explicit FrameEdit(CQUILLARNView* v, RECT r) : StubEdit(v), rect_(r) {}
  BOOL IsStarted() const override { return TRUE; }
  BOOL HasShape() const override { return FALSE; }
  // Both corners are mapped afresh at each call, so the result is right only for the current zoom
  // and scroll position. The test's expected picture uses the same function as the drawing, which
  // keeps the two in step.
  RECT ClientRect() const {
    const POINT a = view->ImageToClient(POINT{rect_.left, rect_.top});
    const POINT b = view->ImageToClient(POINT{rect_.right, rect_.bottom});
    return RECT{a.x, a.y, b.x, b.y};
  }
  void DrawPreview(int, plat::HDC dc, const RECT*, BOOL) override {
    ++previews;
    // R2_NOT inverts what is already there, so drawing the frame a second time at the same place
    // removes it. That makes a doubled or forgotten drawing visible in the pixel comparison. The
    // rectangle and flag passed in are ignored.
    plat::FrameRectangle(dc, ClientRect(), RGB(0, 0, 0), plat::R2_NOT);
  }
  int previews = 0;

 private:
  RECT rect_;
};

TEST_F(MainView, ScrollingWithAnEditPreviewShowsItOnce) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  view->OnCmdMsg(ID_VIEW_ZOOM_1_1, ui::kCommand);
  auto edit = std::make_unique<FrameEdit>(view.get(), RECT{300, 200, 360, 260});
  // The view takes ownership of the edit, so this raw pointer is only for looking at it. withFrame
  // reads through it and must not be called once another edit has been set.
  FrameEdit* shown = edit.get();
  view->SetCurrentEdit(std::move(edit), 1);
  view->Invalidate(false);
  view->UpdateWindow();
  // Gives the colour expected at a client pixel: inverted on the one-pixel border, unchanged
  // elsewhere. Right and bottom are exclusive, hence the - 1. The mask keeps the unused top byte
  // of the COLORREF zero, so 0x404040 becomes 0xBFBFBF.
  auto withFrame = [&](int x, int y, COLORREF c) {
    const RECT r = shown->ClientRect();
    const bool edge = x >= r.left && x < r.right && y >= r.top && y < r.bottom &&
                      (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
    return edge ? (~c & 0xFFFFFF) : c;
  };
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH, withFrame).count, 0);
  for (uint32_t code : {ui::SB_LINEDOWN, ui::SB_PAGEDOWN}) {
    view->OnVScroll(code, 0);
    const Mismatch m = Compare(*view, ChartValue, kW, kH, withFrame);
    EXPECT_EQ(m.count, 0) << code << " at " << m.first.x << "," << m.first.y;
  }
  view->OnHScroll(ui::SB_LINEDOWN, 0);
  // One wheel notch is 120, and a negative value scrolls down. The horizontal step, the wheel and
  // the key run without a comparison between them, so the one below covers their combined result.
  EXPECT_TRUE(view->OnMouseWheel(0, -120, POINT{0, 0}));
  h.Key(*view, ui::VK_DOWN);
  const Mismatch m = Compare(*view, ChartValue, kW, kH, withFrame);
  EXPECT_EQ(m.count, 0) << m.first.x << "," << m.first.y;
  // A zoom command erases and redraws it around the change.
  view->OnCmdMsg(ID_VIEW_ZOOM_OUT, ui::kCommand);
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH, withFrame).count, 0);
  // A brush stroke in progress refuses the zoom commands with a beep.
  view->SetCurrentEdit(std::make_unique<FrameEdit>(view.get(), RECT{0, 0, 4, 4}), 5);
  // The edit set just above was given 5 as its second argument, where the first had 1 and let the
  // zoom command through. The zoom is stored so that the refusal can be told from a change.
  const double zoom = view->GetZoom();
  view->OnCmdMsg(ID_VIEW_ZOOM_IN, ui::kCommand);
  EXPECT_EQ(h.Beeps(), 1);
  EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
}

TEST_F(MainView, IndicatorsAndUpdateHandlers) {
  AddPage(GreyImage(kW, kH, ChartValue));
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  view->OnCmdMsg(33006, ui::kCommand);
  EXPECT_EQ(*Update(*view, ID_INDICATOR_ZOOM).text_, "12.50%");
  // Two pages were added and the indicator names the second, so the page added last is the one
  // shown.
  EXPECT_EQ(*Update(*view, ID_INDICATOR_PAGE).text_, "Page 2/2");
  EXPECT_TRUE(*Update(*view, 33006).check_);
  EXPECT_FALSE(*Update(*view, 33007).check_);
  EXPECT_TRUE(*Update(*view, ID_VIEW_ZOOM_1_1).enabled_);
  // 3.0 is not a step of the zoom commands. Zooming in from it must stop at 4.0 and not double to
  // 6.0, and at 4.0 the command is disabled and, if sent anyway, changes nothing and does not
  // beep.
  view->SetZoom(nullptr, 3.0);
  EXPECT_TRUE(*Update(*view, ID_VIEW_ZOOM_IN).enabled_);
  view->OnCmdMsg(ID_VIEW_ZOOM_IN, ui::kCommand);
  EXPECT_DOUBLE_EQ(view->GetZoom(), 4.0);
  EXPECT_EQ(*Update(*view, ID_INDICATOR_ZOOM).text_, "400.00%");
  EXPECT_FALSE(*Update(*view, ID_VIEW_ZOOM_IN).enabled_);
  view->OnCmdMsg(ID_VIEW_ZOOM_IN, ui::kCommand);
  EXPECT_DOUBLE_EQ(view->GetZoom(), 4.0);
  EXPECT_EQ(h.Beeps(), 0);
  view->OnCmdMsg(ID_VIEW_ZOOM_1_16, ui::kCommand);
  EXPECT_FALSE(*Update(*view, ID_VIEW_ZOOM_OUT).enabled_);
  view->OnMouseMove(0, POINT{10, 10});
  // The expected text is built from the point the view itself stored, so this ties the indicator
  // to that point without fixing how a client position is mapped.
  EXPECT_EQ(*Update(*view, ID_INDICATOR_POSITION).text_, std::to_string(view->GetLastMousePoint().x) + "," +
                                                             std::to_string(view->GetLastMousePoint().y));
}

TEST_F(MainView, HintZeroChangesOnlyThePageNumber) {
  AddPage(GreyImage(kW, kH, ChartValue));
  // The second page differs in size and has a single value throughout, so any redraw or new fit
  // for the other page would change the stored bytes or the zoom.
  AddPage(GreyImage(200, 100, [](int, int) { return 7; }));
  Show(320, 240);
  ASSERT_FALSE(host.pageTexts.empty());
  EXPECT_EQ(host.pageTexts.back(), "2");
  ASSERT_TRUE(doc.GoToPage(0));
  // Taken after GoToPage, so the comparison below covers only what the page number hint does: the
  // text turns to "1" while the picture is still that of page two.
  const auto before = Bytes(view->BackingStore());
  const double zoom = view->GetZoom();
  doc.UpdateAllViews(nullptr, kHintPageNumber);
  view->UpdateWindow();
  EXPECT_EQ(host.pageTexts.back(), "1");
  EXPECT_EQ(Bytes(view->BackingStore()), before);
  EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
  doc.UpdateAllViews(nullptr, kHintPageChanged);
  view->UpdateWindow();
  // Only this second hint brings the view to the page made current earlier: the zoom is fitted
  // anew and the chart replaces the flat page.
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH).count, 0);
}

TEST_F(MainView, CtrlOneOnBothKeyboardsGivesOneToOne) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  // Without Ctrl the digit must leave the opening zoom alone.
  h.Key(*view, '1');
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  ui::Message ctrl;
  ctrl.message = ui::WM_KEYDOWN;
  ctrl.key = ui::VK_CONTROL;
  for (uint32_t key : {uint32_t('1'), uint32_t(ui::VK_NUMPAD0 + 1)}) {
    // Each round goes back to the fitted zoom first. Otherwise the second key would find 1.0
    // already set by the first and pass without doing anything.
    view->OnCmdMsg(ID_VIEW_ZOOM_FIT, ui::kCommand);
    ctrl.message = ui::WM_KEYDOWN;
    ui::DeliverInput(*view, ctrl);
    h.Key(*view, key);
    ctrl.message = ui::WM_KEYUP;
    ui::DeliverInput(*view, ctrl);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0) << key;
  }
  // Continues from the 1.0 left by the loop: one step in gives 2.0, two steps out give 1.0 and
  // then 0.5.
  h.Key(*view, ui::VK_ADD);
  EXPECT_DOUBLE_EQ(view->GetZoom(), 2.0);
  h.Key(*view, ui::VK_SUBTRACT);
  h.Key(*view, ui::VK_SUBTRACT);
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  h.Key(*view, ui::VK_F1 + 1);  // F2
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH).count, 0);
}

TEST_F(MainView, DocumentWithoutPagesShowsAnEmptyWorkspace) {
  Show(320, 240);
  EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
  EXPECT_EQ(view->GetImageSize().cx, 0);
  EXPECT_FALSE(view->IsScrollBarShown(ui::SB_HORZ));
  // The reference is kept across the commands below and read again after them, so the later check
  // looks at the same store object.
  const plat::CBitmap& store = view->BackingStore();
  for (POINT p : {POINT{0, 0}, POINT{160, 120}, POINT{319, 239}})
    EXPECT_EQ(store.GetPixel(p.x, p.y), plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  // With no page there is nothing to fit, enlarge or scroll, yet the hint, both zoom commands and
  // the page scroll must all return and leave the workspace colour in place.
  doc.UpdateAllViews(nullptr, kHintPageChanged);
  view->OnCmdMsg(ID_VIEW_ZOOM_FIT, ui::kCommand);
  view->OnCmdMsg(ID_VIEW_ZOOM_IN, ui::kCommand);
  view->OnVScroll(ui::SB_PAGEDOWN, 0);
  EXPECT_EQ(*Update(*view, ID_INDICATOR_PAGE).text_, "Page 0/0");
  EXPECT_EQ(store.GetPixel(160, 120), plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  // The first page arrives as hint 33000.
  AddPage(GreyImage(kW, kH, ChartValue));
  doc.UpdateAllViews(nullptr, kHintPageChanged);
  view->UpdateWindow();
  EXPECT_DOUBLE_EQ(view->GetZoom(), 0.5);
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH).count, 0);
}

TEST_F(MainView, ChildFrameHoldsTheViewOfANewDocument) {
  ui::MdiFrame frame;
  ASSERT_TRUE(frame.CreateFrame("Kelda"));
  auto child = std::make_unique<CChildFrame>();
  ASSERT_TRUE(child->Create(frame, doc));
  // The frame takes ownership of the child, so from here on it is reached through the returned
  // reference; the unique_ptr has been emptied by the move.
  CChildFrame& c = static_cast<CChildFrame&>(frame.AddChild(std::move(child)));
  c.InitialUpdateFrame();
  h.Pump();
  ASSERT_NE(c.GetMainView(), nullptr);
  EXPECT_EQ(c.GetMainView()->GetDocument(), static_cast<CQUILLARNDoc*>(&doc));
  EXPECT_EQ(frame.GetActiveView(), c.GetMainView());
  c.GetMainView()->UpdateWindow();
  const RECT r = c.GetMainView()->GetClientRect();
  // An empty client area has no centre pixel, so the colour check below needs this to hold first.
  ASSERT_GT(r.right, 0);
  EXPECT_EQ(c.GetMainView()->BackingStore().GetPixel(r.right / 2, r.bottom / 2),
            plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  // Zoom commands reach the view through the frame's route.
  AddPage(GreyImage(kW, kH, ChartValue));
  doc.UpdateAllViews(nullptr, kHintPageChanged);
  // The command goes to the outer frame and not to the view, so it works only if the child's view
  // is the active one, as checked above.
  EXPECT_TRUE(frame.Command(ID_VIEW_ZOOM_1_1));
  EXPECT_DOUBLE_EQ(c.GetMainView()->GetZoom(), 1.0);
}

}  // namespace

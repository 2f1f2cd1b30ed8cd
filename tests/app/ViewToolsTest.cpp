// The main view's display tools and input dispatch headless: the loupe's pixels and its exact
// restore, its magnification steps, panning, the dispatch between loupe, pan, Tool menu and the
// current edit operation, the refusals, the cursor and context-menu tables, and the colours.

#include <gtest/gtest.h>

#include <QMenu>

#include "app/FrameOptions.h"
#include "app/PageInfo.h"
#include "image/Dib24Bpp.h"
#include "image/DibMono.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Pump.h"
#include "tests/app/ViewToolsSupport.h"

using namespace viewtest;
using namespace kelda;

namespace {

class ViewTools : public ToolsFixture {};

constexpr COLORREF kBlue = RGB(0, 0, 255);

TEST_F(ViewTools, LoupeAtOneShowsTheViewsPixelsFramedInBlueAndRestoresTheStore) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  Command(ID_VIEW_ZOOM_1_1);
  view->UpdateWindow();
  const plat::CBitmap& store = view->BackingStore();
  const auto before = Bytes(store);
  // A copy from before the press, since store refers to the live bitmap that the loupe draws into.
  std::vector<COLORREF> pixels;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) pixels.push_back(store.GetPixel(x, y));
  Command(ID_VIEW_LOUPE);
  ASSERT_TRUE(view->IsLoupeMode());
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{160, 120}, ui::MK_LBUTTON);
  ASSERT_TRUE(view->IsLoupeShown());
  const RECT lens = view->GetLoupeRect();
  EXPECT_EQ(lens.left, 110);
  EXPECT_EQ(lens.top, 70);
  EXPECT_EQ(lens.right, 210);
  EXPECT_EQ(lens.bottom, 170);
  EXPECT_TRUE(view->IsCursorClipped());
  int inside = 0, frame = 0;
  for (int y = lens.top; y < lens.bottom; ++y)
    for (int x = lens.left; x < lens.right; ++x) {
      const bool edge = x == lens.left || y == lens.top || x == lens.right - 1 || y == lens.bottom - 1;
      if (edge) frame += store.GetPixel(x, y) == kBlue;
      else inside += store.GetPixel(x, y) == pixels[size_t(y) * 320 + x];
    }
  // Two full rows of 100 and two columns of 98, because the corners belong to the rows: 396
  // pixels, leaving 98 x 98 for the inside.
  EXPECT_EQ(frame, 2 * 100 + 2 * 98);
  EXPECT_EQ(inside, 98 * 98);
  // Moves in every direction, then the release: the store as it was, byte for byte.
  for (POINT p : {POINT{170, 125}, POINT{100, 60}, POINT{101, 200}, POINT{300, 20}})
    h.Mouse(*view, ui::WM_MOUSEMOVE, p, ui::MK_LBUTTON);
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{300, 20});
  EXPECT_FALSE(view->IsLoupeShown());
  EXPECT_FALSE(view->IsCursorClipped());
  EXPECT_EQ(Bytes(store), before);
}

TEST_F(ViewTools, LoupeOffThePageIsWorkspaceAndZoomInStepsItsMagnificationToEight) {
  AddPage(GreyImage(100, 60, ChartValue));
  Show(320, 240);
  Command(ID_VIEW_ZOOM_1_1);
  view->UpdateWindow();
  const auto before = Bytes(view->BackingStore());
  const COLORREF workspace = plat::GetSysColor(plat::COLOR_APPWORKSPACE);
  const plat::CBitmap& store = view->BackingStore();
  Command(ID_VIEW_LOUPE);
  // Wholly off the page (at 1:1 the page lies at 110..210 x 90..150).
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{20, 120}, ui::MK_LBUTTON);
  const RECT lens = view->GetLoupeRect();
  int off = 0;
  // The lens spans -30..70 horizontally here, so the loop starts at 0, and it leaves out the
  // one-pixel frame, which is blue.
  for (int y = std::max<LONG>(lens.top + 1, 0); y < lens.bottom - 1; ++y)
    for (int x = std::max<LONG>(lens.left + 1, 0); x < lens.right - 1; ++x) off += store.GetPixel(x, y) != workspace;
  EXPECT_EQ(off, 0);
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{20, 120});
  EXPECT_EQ(Bytes(store), before);
  // Over the page's top-left corner: the source's part off the page is workspace, the rest page.
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{112, 92}, ui::MK_LBUTTON);
  EXPECT_EQ(store.GetPixel(100, 80), workspace);
  // Client (120, 100) minus the page's origin (110, 90) is image pixel (10, 10), in the chart's
  // first block, whose value is 11. The point (100, 80) above lies left of and above the page.
  EXPECT_EQ(store.GetPixel(120, 100), RGB(ChartValue(10, 10), ChartValue(10, 10), ChartValue(10, 10)));
  const double zoom = view->GetZoom();
  // From 1 the steps double to 8 and stay there. While the loupe is shown the zoom commands act on
  // it, and the view's own zoom must not move.
  const double expected[] = {2, 4, 8, 8};
  for (double m : expected) {
    Command(ID_VIEW_ZOOM_IN);
    EXPECT_DOUBLE_EQ(view->GetLoupeMagnification(), m);
  }
  EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
  EXPECT_EQ(GetFrameOptions().magnifyGlassScale, 8);
  Command(ID_VIEW_ZOOM_OUT);
  EXPECT_DOUBLE_EQ(view->GetLoupeMagnification(), 4);
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{112, 92});
  // The magnification changed while the lens was up, yet the release must still restore the
  // picture from before the first press.
  EXPECT_EQ(Bytes(store), before);
}

TEST_F(ViewTools, PanMovesALargePageInWholeUnitsAndLeavesASmallOne) {
  AddPage(GreyImage(kW, kH, ChartValue));
  Show(320, 240);
  Command(ID_VIEW_ZOOM_1_1);
  Command(ID_VIEW_PAN);
  ASSERT_TRUE(view->IsPanMode());
  // Scrolls away from the top-left corner first; at origin 0 there would be no room to drag the
  // page right and down.
  view->OnVScroll(ui::SB_PAGEDOWN, 0);
  view->OnHScroll(ui::SB_PAGEDOWN, 0);
  const POINT o = view->GetScrollOrigin();
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{200, 150}, ui::MK_LBUTTON);
  EXPECT_TRUE(view->IsPanDragging());
  h.Mouse(*view, ui::WM_MOUSEMOVE, POINT{230, 170}, ui::MK_LBUTTON);
  // The page follows the pointer: moving it 30 right and 20 down lowers the scroll origin by the
  // same amounts.
  EXPECT_EQ(view->GetScrollOrigin().x, o.x - 30);
  EXPECT_EQ(view->GetScrollOrigin().y, o.y - 20);
  EXPECT_EQ(Compare(*view, ChartValue, kW, kH).count, 0);
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{230, 170});
  EXPECT_FALSE(view->IsPanDragging());
  EXPECT_FALSE(view->IsCursorClipped());
  // Loupe and pan exclude each other.
  Command(ID_VIEW_LOUPE);
  EXPECT_TRUE(view->IsLoupeMode());
  EXPECT_FALSE(view->IsPanMode());
  Command(ID_VIEW_PAN);
  EXPECT_TRUE(view->IsPanMode());
  EXPECT_FALSE(view->IsLoupeMode());
}

// A page of 100 x 60 fits the 320 x 240 client on both axes, so there is nothing to scroll and the
// drag must leave each byte of the store alone.
TEST_F(ViewTools, PanOverAPageSmallerThanTheWindowMovesNothing) {
  AddPage(GreyImage(100, 60, ChartValue));
  Show(320, 240);
  Command(ID_VIEW_ZOOM_1_1);
  view->UpdateWindow();
  const auto before = Bytes(view->BackingStore());
  Command(ID_VIEW_PAN);
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{150, 110}, ui::MK_LBUTTON);
  h.Mouse(*view, ui::WM_MOUSEMOVE, POINT{100, 50}, ui::MK_LBUTTON);
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{100, 50});
  EXPECT_EQ(Bytes(view->BackingStore()), before);
}

TEST_F(ViewTools, EachModeTakesTheButtonItOwns) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  // Calls that must and must not be logged for a mode. Loupe and pan expect no logged call of
  // their own; their work is checked on the view's state instead.
  struct Case {
    const char* mode;
    std::vector<std::string> want, never;
  };
  const Case cases[] = {
      {"loupe", {}, {"ToolDown", "Down 50,60", "ToolMove"}},
      {"pan", {}, {"ToolDown", "Down 50,60", "ToolMove"}},
      {"tool", {"ToolDown", "SetToolState 6", "ToolMove"}, {"Down 50,60"}},
      {"edit", {"Down 50,60", "Move 52,61", "Up 52,61"}, {"ToolDown"}},
  };
  for (const Case& c : cases) {
    // Leaving the previous mode can log calls too, so the record starts empty for each case.
    calls.log.clear();
    const std::string mode = c.mode;
    if (mode == "loupe") Command(ID_VIEW_LOUPE);
    if (mode == "pan") Command(ID_VIEW_PAN);
    if (mode == "tool") Command(ID_VIEW_MEASURE_BASE);
    if (mode == "edit") StartEdit(7, true);
    h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{50, 60}, ui::MK_LBUTTON);
    h.Mouse(*view, ui::WM_MOUSEMOVE, POINT{52, 61}, ui::MK_LBUTTON);
    // Checked between press and release, because the release ends both the lens and the pan drag.
    if (mode == "loupe") {
      EXPECT_TRUE(view->IsLoupeShown());
    }
    if (mode == "pan") {
      EXPECT_TRUE(view->IsPanDragging());
    }
    h.Mouse(*view, ui::WM_LBUTTONUP, POINT{52, 61});
    for (const std::string& w : c.want) EXPECT_TRUE(calls.Has(w)) << mode << ": " << w;
    for (const std::string& n : c.never) EXPECT_FALSE(calls.Has(n)) << mode << ": " << n;
    // The loupe and pan commands are toggles, so giving them again switches the mode off; the
    // other two have to be ended explicitly. Each case thus begins with no mode active.
    if (mode == "loupe") Command(ID_VIEW_LOUPE);
    if (mode == "pan") Command(ID_VIEW_PAN);
    if (mode == "tool") view->CancelToolStep(TRUE);
    if (mode == "edit") view->SetCurrentEdit(nullptr, 0);
  }
}

TEST_F(ViewTools, AFinishedOperationIsCommittedWhenDrawnElseDeleted) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  CPageInfo& page = doc.GetPage(0);
  // Three different numbers, so that a mix-up of the colours handed to the next operation would
  // show.
  page.m_nForeValue = 7;
  page.m_nBackValue = 9;
  page.m_nFrameValue = 3;
  // Not drawn: deleted, and with no page edited the document is unmodified again.
  doc.CQUILLARNDoc::SetModifiedFlag(TRUE);
  RecEdit* e = StartEdit(7, true);
  e->finishOnDown = TRUE;
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{10, 20}, ui::MK_LBUTTON);
  EXPECT_FALSE(calls.Has("CommitEdit"));
  // The qualified name picks the image document's flag out of the two bases of ImageDoc.
  EXPECT_FALSE(doc.CQUILLARNDoc::IsModified());
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{10, 20});
  // Drawn: committed, the next one current with the page's values and the click, redo dropped.
  calls.log.clear();
  view->SetCurrentEdit(nullptr, 0);
  e = StartEdit(7, true);
  e->finishOnDown = TRUE;
  // The drawn mark alone separates this commit from the deletion above; the click and the
  // finishing answer are the same.
  e->shape->SetDrawn(TRUE);
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{10, 20}, ui::MK_LBUTTON);
  EXPECT_TRUE(calls.Has("CommitEdit"));
  EXPECT_TRUE(calls.Has("TruncateRedo"));
  CVEdit* next = view->GetCurrentEdit();
  ASSERT_NE(next, nullptr);
  ASSERT_NE(next, static_cast<CVEdit*>(e));
  EXPECT_EQ(next->foreValue, 7);
  EXPECT_EQ(next->backValue, 9);
  EXPECT_EQ(next->frameValue, 3);
  // Once for the operation that finished and once for its successor, which receives the same click
  // as its own first point.
  EXPECT_EQ(std::count(calls.log.begin(), calls.log.end(), "Down 10,20"), 2);
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{10, 20});
  // No next operation: 1106 and no edit kind.
  view->SetCurrentEdit(nullptr, 0);
  e = StartEdit(7, true);
  e->finishOnDown = TRUE;
  // CreateNext then returns null, and the view has to tell the user and leave edit mode instead of
  // going on without an operation.
  e->nextPossible = FALSE;
  h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{10, 20}, ui::MK_LBUTTON);
  EXPECT_EQ(h.Prompts().Last().text, "作業用のメモリが確保できません。");
  EXPECT_EQ(view->GetEditKind(), 0);
  h.Mouse(*view, ui::WM_LBUTTONUP, POINT{10, 20});
}

TEST_F(ViewTools, EscapeAbortsAndStepsBackHomeTurnsTheCropBasePoint) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  // The abort flag is global, so it is cleared before each part that reads it and again at the end
  // for the tests that follow.
  ui::SetUserAbort(false);
  RecEdit* e = StartEdit(7, true);
  // A result of 1 means a step was taken back and the operation lives on; 0 means there is nothing
  // left to undo, and Escape drops it.
  e->stepBack = 1;
  h.Key(*view, ui::VK_ESCAPE);
  EXPECT_TRUE(ui::UserAbort());
  EXPECT_EQ(view->GetCurrentEdit(), static_cast<CVEdit*>(e));
  e->stepBack = 0;
  h.Key(*view, ui::VK_ESCAPE);
  EXPECT_EQ(view->GetCurrentEdit(), nullptr);
  ui::SetUserAbort(false);
  // Kind 12: step 1 makes a fresh leader line that keeps the colour values.
  e = StartEdit(12, true);
  // Set on the operation but not on the page, so the fresh one can have it only by being handed it
  // over.
  e->foreValue = 5;
  e->stepBack = 1;
  h.Key(*view, ui::VK_ESCAPE);
  ASSERT_NE(view->GetCurrentEdit(), nullptr);
  EXPECT_NE(view->GetCurrentEdit(), static_cast<CVEdit*>(e));
  EXPECT_EQ(view->GetCurrentEdit()->foreValue, 5);
  view->SetCurrentEdit(nullptr, 0);
  // Home in state 5 only.
  view->SetToolState(5);
  // The fixture starts the base point at 0; five presses go through 1 to 4 and wrap to 0.
  int expected[] = {1, 2, 3, 4, 0};
  for (int want : expected) {
    h.Key(*view, ui::VK_HOME);
    EXPECT_EQ(GetFrameOptions().cropBasePoint, want);
  }
  view->SetToolState(6);
  h.Key(*view, ui::VK_HOME);
  EXPECT_EQ(GetFrameOptions().cropBasePoint, 0);
  view->CancelToolStep(TRUE);
  ui::SetUserAbort(false);
}

TEST_F(ViewTools, RefusalsOnlyBeep) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  // For these kinds the loupe and pan commands each beep once and change nothing, hence two more
  // beeps per kind.
  for (int kind : {3, 4, 5, 6}) {
    StartEdit(kind, true);
    const int beeps = h.Beeps();
    Command(ID_VIEW_LOUPE);
    Command(ID_VIEW_PAN);
    EXPECT_EQ(h.Beeps(), beeps + 2) << kind;
    EXPECT_FALSE(view->IsLoupeMode());
    EXPECT_FALSE(view->IsPanMode());
  }
  // The right button during a stroke.
  const int beeps = h.Beeps();
  // The operation of kind 6 from the loop's last pass is still current, which is what makes this
  // button press a refusal.
  h.Mouse(*view, ui::WM_RBUTTONDOWN, POINT{30, 30}, ui::MK_RBUTTON);
  EXPECT_EQ(h.Beeps(), beeps + 1);
  EXPECT_EQ(view->GetZoomDragState(), 0);
  view->SetCurrentEdit(nullptr, 0);
  // The bird's-eye in states 1 to 5 and 10 to 22.
  for (int state : {1, 5, 10, 22}) {
    view->SetToolState(state);
    const int b = h.Beeps();
    Command(ID_VIEW_BIRDS_EYE);
    EXPECT_EQ(h.Beeps(), b + 1) << state;
    EXPECT_FALSE(view->IsBirdsEyeWanted());
  }
  view->CancelToolStep(TRUE);
}

TEST_F(ViewTools, CursorOfEachStateAndTheContextMenuByTheShape) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  auto cursorAfterMove = [&] {
    // A move without a button, so the view chooses the cursor and no drag begins.
    h.Mouse(*view, ui::WM_MOUSEMOVE, POINT{40, 40});
    return ui::CurrentCursor();
  };
  Command(ID_VIEW_LOUPE);
  EXPECT_EQ(cursorAfterMove(), 4000u);
  Command(ID_VIEW_PAN);
  EXPECT_EQ(cursorAfterMove(), 4035u);
  Command(ID_VIEW_PAN);
  struct State {
    int state;
    BOOL placed;
    uint32_t cursor;
  };
  // State 21 occurs twice to show that a placed point alone changes its cursor from 4023 to 4024.
  for (const State s : {State{5, FALSE, ui::IDC_SIZEALL}, State{21, FALSE, 4023}, State{21, TRUE, 4024},
                        State{23, FALSE, 4001}, State{8, FALSE, 4023}}) {
    view->SetToolState(s.state);
    view->SetToolPointPlaced(s.placed);
    EXPECT_EQ(cursorAfterMove(), s.cursor) << s.state;
  }
  view->CancelToolStep(TRUE);
  view->SetToolPointPlaced(FALSE);
  StartEdit(7, false);
  // In edit mode the view asks the operation, and RecEdit answers 4016.
  EXPECT_EQ(cursorAfterMove(), 4016u);

  std::vector<uint32_t> firstIds;
  // Stands in for the user at the popup: it notes the first entry's id, 0 for an empty menu, and
  // returns 0, so no command follows.
  h.popup = [&](QMenu& menu) -> uint32_t {
    firstIds.push_back(menu.actions().empty() ? 0u : menu.actions().front()->data().toUInt());
    return 0;
  };
  struct Menu {
    BOOL complete, insert, remove;
    int id;
  };
  // An incomplete shape gets the general menu 106. A complete one gets 109, or 110 or 111 when a
  // vertex can be inserted or deleted at that point.
  for (const Menu m : {Menu{FALSE, FALSE, FALSE, 106}, Menu{TRUE, FALSE, FALSE, 109}, Menu{TRUE, TRUE, FALSE, 110},
                       Menu{TRUE, FALSE, TRUE, 111}}) {
    RecEdit* e = StartEdit(7, false);
    e->shape->SetComplete(m.complete);
    rec->canInsert = m.insert;
    rec->canDelete = m.remove;
    view->OnContextMenu(view->ClientToScreen(POINT{40, 40}));
    EXPECT_EQ(view->GetLastContextMenu(), m.id);
  }
  EXPECT_EQ(CQUILLARNView::ContextMenu(109).front().id, ID_EDIT_COMMIT);
  EXPECT_EQ(CQUILLARNView::ContextMenu(110).front().id, ID_EDIT_ADD_VERTEX);
  EXPECT_EQ(CQUILLARNView::ContextMenu(111).front().id, ID_EDIT_DELETE_VERTEX);
  EXPECT_EQ(CQUILLARNView::ContextMenu(106).front().id, ID_VIEW_FIT);
  // A right click without a drag raises the menu.
  view->SetCurrentEdit(nullptr, 0);
  rec->canInsert = rec->canDelete = FALSE;
  h.Mouse(*view, ui::WM_RBUTTONDOWN, POINT{50, 50}, ui::MK_RBUTTON);
  h.Mouse(*view, ui::WM_RBUTTONUP, POINT{50, 50});
  EXPECT_EQ(view->GetLastContextMenu(), 106);
  // Four menus from the table and one from the right click.
  EXPECT_EQ(firstIds.size(), 5u);
}

TEST_F(ViewTools, EditColourGoesToTheFrameValueFirstThenForegroundOrBackground) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  RecEdit* e = StartEdit(7, true);
  view->SetEditColor(40);
  CPageInfo& page = doc.GetPage(0);
  EXPECT_EQ(page.m_nFrameValue, 40);
  EXPECT_EQ(page.m_nForeValue, 40);
  ASSERT_GE(calls.log.size(), 2u);
  // The positions matter as well as the entries: the frame is told before the foreground, and
  // starting the operation has logged nothing ahead of them.
  EXPECT_EQ(calls.log[0], "Frame 40");
  EXPECT_EQ(calls.log[1], "Fore 40");
  (void)e;
}

TEST_F(ViewTools, ARepaintAfterAColourChangeExceptForegroundOfCopyAndPaste) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  struct Case {
    int kind, value;
    bool repaint;
  };
  // Kinds 2 and 3 take the new foreground without a repaint. The last case stays quiet for another
  // reason: the page already holds 13 from the case before, so nothing changes.
  for (const Case c : {Case{7, 11, true}, Case{2, 12, false}, Case{3, 13, false}, Case{7, 13, false}}) {
    StartEdit(c.kind, true);
    // Paints what starting the operation invalidated, so HasInvalid() afterwards speaks for the
    // colour change alone.
    view->UpdateWindow();
    view->SetEditColor(c.value);
    EXPECT_EQ(view->HasInvalid(), c.repaint) << c.kind << " " << c.value;
  }
}

TEST_F(ViewTools, TextOperationsRunTheirSettingsDialogOkKeepsCancelDrops) {
  AddPage(GreyImage(kW, kH, ChartValue));
  ShowRec(320, 240);
  for (BOOL ok : {TRUE, FALSE}) {
    calls.log.clear();
    RecEdit* e = StartEdit(10, true);
    e->finishOnDown = TRUE;
    e->shape->SetDrawn(TRUE);
    // The dialog belongs to the successor, not to this operation; the answer reaches it because
    // CreateNext copies settingsOk.
    e->settingsOk = ok;
    h.Mouse(*view, ui::WM_LBUTTONDOWN, POINT{30, 40}, ui::MK_LBUTTON);
    EXPECT_TRUE(calls.Has("EditSettings running"));
    // The flag must come down again after Cancel as well as after OK.
    EXPECT_FALSE(view->IsDialogRunning());
    if (ok) {
      ASSERT_NE(view->GetCurrentEdit(), nullptr);
      EXPECT_TRUE(view->GetCurrentEdit()->shape->IsPlaced());
      // The text operation does not get the click that placed it.
      EXPECT_EQ(std::count(calls.log.begin(), calls.log.end(), "Down 30,40"), 1);
    } else {
      EXPECT_EQ(view->GetCurrentEdit(), nullptr);
      EXPECT_EQ(view->GetEditKind(), 0);
    }
    h.Mouse(*view, ui::WM_LBUTTONUP, POINT{30, 40});
    view->SetCurrentEdit(nullptr, 0);
  }
  // Escape with nothing to step back: a fresh text operation through its dialog.
  RecEdit* e = StartEdit(10, true);
  e->stepBack = 0;
  calls.log.clear();
  h.Key(*view, ui::VK_ESCAPE);
  EXPECT_TRUE(calls.Has("EditSettings running"));
  ASSERT_NE(view->GetCurrentEdit(), nullptr);
  EXPECT_NE(view->GetCurrentEdit(), static_cast<CVEdit*>(e));
  // The cast holds because the successor was made by RecEdit::CreateNext.
  e = static_cast<RecEdit*>(view->GetCurrentEdit());
  e->settingsOk = FALSE;
  h.Key(*view, ui::VK_ESCAPE);
  // Here the dialog belongs to a replacement not yet in place, so refusing it keeps the current
  // operation, unlike the cancelled click above, which leaves none.
  EXPECT_EQ(view->GetCurrentEdit(), static_cast<CVEdit*>(e)) << "Cancel keeps the old operation";
  view->SetCurrentEdit(nullptr, 0);
  ui::SetUserAbort(false);
}

// Adds a switch for the colour tool's visibility, on which picking depends.
class PickHost : public RecordingHost {
 public:
  bool IsColorToolVisible() const override { return visible; }
  bool visible = true;
};

TEST_F(ViewTools, ColourUnderTheMouseByDepthAndOnlyWithTheColourPane) {
  // There is one host registration; the fixture's host is taken out and PickHost's base
  // constructor puts the new one in.
  kelda::SetViewHost(nullptr);
  PickHost pick;
  auto mono = std::make_unique<img::CDibMono>();
  const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  ASSERT_EQ(mono->Create(16, 16, bw, 0, 0, 0, 0, 0, 0), 1);
  // The leftmost pixel is the highest bit, so 0x80 sets the first pixel of each eight: column 0
  // has value 1 and column 1 has 0.
  std::vector<BYTE> row(size_t(mono->GetLineStride()), 0x80);
  for (int y = 0; y < 16; ++y) mono->WriteLines(row.data(), 1);
  mono->EndAccess(1);
  AddPage(std::move(mono));
  AddPage(GreyImage(16, 16, [](int x, int) { return x * 10; }));
  auto colour = std::make_unique<img::CDib24Bpp>();
  ASSERT_EQ(colour->Create(16, 16, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> bgr(size_t(colour->GetLineStride()), 0);
  // Pixels are stored blue, green, red. Bytes 1, 2, 3 therefore form the value 0x030201, with red
  // on top.
  for (int x = 0; x < 16; ++x) bgr[size_t(x) * 3] = 1, bgr[size_t(x) * 3 + 1] = 2, bgr[size_t(x) * 3 + 2] = 3;
  for (int y = 0; y < 16; ++y) colour->WriteLines(bgr.data(), 1);
  colour->EndAccess(1);
  AddPage(std::move(colour));
  Show(64, 64);
  Command(ID_VIEW_ZOOM_1_1);
  struct Case {
    int page;
    POINT image;
    int value;
  };
  for (const Case c : {Case{0, {0, 3}, 1}, Case{0, {1, 3}, 0}, Case{1, {5, 2}, 50}, Case{2, {7, 7}, 0x030201}}) {
    doc.GoToPage(c.page);
    // No pixel has the value -1, so a pick that stored nothing would be noticed.
    doc.SetPickedValue(-1);
    view->PickColorUnderCursor(c.image.x, c.image.y);
    EXPECT_EQ(doc.GetPickedValue(), c.value) << c.page;
  }
  // With the tool hidden a pick must leave the stored value alone, and -1 survives.
  pick.visible = false;
  doc.SetPickedValue(-1);
  view->PickColorUnderCursor(5, 2);
  EXPECT_EQ(doc.GetPickedValue(), -1);
}

}  // namespace

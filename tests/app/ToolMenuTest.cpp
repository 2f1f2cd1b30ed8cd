// The main view's Tool menu headless: which command is available for each kind of page, the
// one-level undo, the click interaction with its markers, the paper frames and the frame crop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/CommandIds.h"
#include "app/FrameOptions.h"
#include "app/ToolDialogs.h"
#include "frame/MainFrameSettings.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/DibMono.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewToolsSupport.h"

namespace {

using namespace kelda;
using viewtest::Calls;
using viewtest::RecEdit;

// A page of each kind, every pixel `value`.
template <class Dib>
std::unique_ptr<img::CDib> Filled(int w, int h, int bitsPerPixel, BYTE value) {
  auto dib = std::make_unique<Dib>();
  std::vector<RGBQUAD> palette(256);
  // RGBQUAD lists blue, green, red, so entry i is a colour and not a grey: entry 100 is blue 100,
  // green 155, red 50.
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  // A 1-bit page gets index 0 black and index 1 white, the order that Pnm counts on when it
  // inverts the bits.
  if (bitsPerPixel == 1) palette[0] = RGBQUAD{0, 0, 0, 0}, palette[1] = RGBQUAD{255, 255, 255, 0};
  EXPECT_EQ(dib->Create(w, h, bitsPerPixel == 24 ? nullptr : palette.data(), 0, 0, 0, 0, 0, 0), 1);
  // The value fills whole bytes of the row, so on a 1-bit page it is a pattern of eight pixels
  // (0x5A gives 01011010) and on a 24-bit page it sets each colour channel.
  std::vector<BYTE> row(size_t(dib->GetLineStride()), value);
  // WriteLines takes no row number, so the h calls must run in order, and EndAccess comes after
  // the last of them.
  for (int y = 0; y < h; ++y) dib->WriteLines(row.data(), 1);
  dib->EndAccess(1);
  return dib;
}

// Gives the view a real settings object that a test can fill before a command and read back
// afterwards.
class SettingsHost : public viewtest::RecordingHost {
 public:
  MainFrameSettings* GetSettings() override { return &settings; }
  MainFrameSettings settings;
};

// Drives the Tool commands of a view over the pages of a test. Frame options, view host, dialog
// hooks and the cursor clip outlive a single test, so the constructor sets the starting values and
// the destructor clears them again, even when an assertion ended the test in the middle of a step.
class ToolMenu : public viewtest::ViewFixture {
 protected:
  ToolMenu() {
    GetFrameOptions() = FrameOptions{};
    // The base class and the members are built before this body runs, so this host replaces one
    // that they may have installed.
    SetViewHost(&settingsHost);
  }
  ~ToolMenu() override {
    // Members are destroyed after this body, so the host is still alive when its pointer is
    // withdrawn.
    SetViewHost(nullptr);
    tooldialogs::SetCropSizeDialog({});
    // The hooks set by the tests capture locals by reference, and those are gone once the test
    // body has returned; empty hooks keep them from being called later.
    tooldialogs::SetMeasureDialogs({}, {});
    GetFrameOptions() = FrameOptions{};
    ui::ClipCursor(nullptr);
  }
  bool Enabled(uint32_t id, int* check = nullptr) {
    // Asks through the same update routing that a menu uses, with the view as the only target.
    ui::CommandState s(id);
    ui::RouteUpdate(ui::Route{view.get()}, s);
    // -1 means that no handler set a check state, which keeps it apart from an explicit 0 for
    // unchecked.
    if (check) *check = s.check_.value_or(-1);
    // A command that no handler answered has no value here and counts as disabled.
    return s.enabled_.value_or(false);
  }
  std::set<uint32_t> EnabledOf(const std::vector<uint32_t>& ids) {
    std::set<uint32_t> on;
    for (uint32_t id : ids)
      if (Enabled(id)) on.insert(id);
    return on;
  }
  // Puts the view into area selection without mouse input: an edit of kind 15 whose shape is being
  // drawn. The raw pointer is taken before the move, because the view owns the edit from then on;
  // do not use it after the next SetCurrentEdit.
  RecEdit* SelectArea() {
    auto edit = std::make_unique<RecEdit>(view.get(), calls);
    RecEdit* e = edit.get();
    e->shape->SetDrawing(TRUE);
    view->SetCurrentEdit(std::move(edit), 15);
    return e;
  }
  // Only the return value matters: it tells whether a clip is set, and the rectangle is dropped.
  bool Clipped() {
    RECT r;
    return ui::GetClipCursor(&r);
  }

  SettingsHost settingsHost;
  Calls calls;
};

// The crop ranges stand here with their first paper size and the current size. Undo and join are
// listed although no case expects them, so a test fails if either is enabled too early.
const std::vector<uint32_t> kTableIds = {
    ID_TOOL_UNDO,       ID_TOOL_DESPECKLE,    ID_TOOL_DESKEW,       ID_TOOL_RESIZE,       ID_TOOL_4POINT,
    ID_TOOL_2POINT,     ID_CROP_PAPER_FIRST,  ID_CROP_CURRENT,      ID_TOOL_JOIN,         ID_TOOL_PALETTE_EDIT,
    ID_TOOL_ADJUST,     ID_TOOL_BILEVEL,      ID_TOOL_8BIT_COLOR_2, ID_TOOL_GRAY,         ID_TOOL_8BIT_COLOR,
    ID_TOOL_24BIT_COLOR, ID_TOOL_SMOOTH,      ID_TOOL_EDGE,         ID_TOOL_SELECT_AREA,  ID_TOOL_NEGATIVE,
    ID_TOOL_MIRROR,     ID_TOOL_ROTATE_LEFT,  ID_TOOL_ROTATE_RIGHT, ID_TOOL_ROTATE_180,   ID_TOOL_COLOR_DELETE,
    ID_TOOL_COLOR_MODIFY, ID_TOOL_COLOR_EXTRACT,
};

// The commands every kind has: geometry, the clicks and the frames.
const std::set<uint32_t> kCommon = {ID_TOOL_DESPECKLE,  ID_TOOL_DESKEW,      ID_TOOL_RESIZE,      ID_TOOL_4POINT,
                                    ID_TOOL_2POINT,     ID_CROP_PAPER_FIRST, ID_CROP_CURRENT,     ID_TOOL_NEGATIVE,
                                    ID_TOOL_MIRROR,     ID_TOOL_ROTATE_LEFT, ID_TOOL_ROTATE_RIGHT, ID_TOOL_ROTATE_180};

// The base is taken by value, so the shared kCommon set stays as it is and each case extends its
// own copy.
std::set<uint32_t> With(std::set<uint32_t> base, std::initializer_list<uint32_t> more) {
  base.insert(more);
  return base;
}

TEST_F(ToolMenu, AvailabilityByKindAndAreaSelection) {
  AddPage(Filled<img::CDibMono>(64, 48, 1, 0));
  AddPage(Filled<img::CDib8Bpp>(64, 48, 8, 0));
  AddPage(Filled<img::CDib256Color>(64, 48, 8, 0));
  AddPage(Filled<img::CDib24Bpp>(64, 48, 24, 0));
  Show(200, 150);
  struct Case {
    int page;
    // The commands expected with no edit active, then those that remain while an area is being
    // selected.
    std::set<uint32_t> enabled, selecting;
  };
  // Despite the name, this is the set for the 24-bit page during area selection. Unlike the
  // 256-colour page, it keeps the adjust command while selecting.
  const std::set<uint32_t> always = {ID_TOOL_SMOOTH, ID_TOOL_EDGE, ID_TOOL_ADJUST, ID_TOOL_SELECT_AREA,
                                     ID_TOOL_COLOR_DELETE, ID_TOOL_COLOR_MODIFY, ID_TOOL_COLOR_EXTRACT};
  const Case cases[] = {
      {0, With(kCommon, {ID_TOOL_GRAY, ID_TOOL_8BIT_COLOR, ID_TOOL_24BIT_COLOR}), {}},
      {1,
       With(kCommon, {ID_TOOL_SMOOTH, ID_TOOL_EDGE, ID_TOOL_BILEVEL, ID_TOOL_8BIT_COLOR, ID_TOOL_24BIT_COLOR,
                      ID_TOOL_ADJUST, ID_TOOL_SELECT_AREA}),
       {ID_TOOL_SMOOTH, ID_TOOL_EDGE, ID_TOOL_ADJUST, ID_TOOL_SELECT_AREA}},
      {2,
       With(kCommon, {ID_TOOL_BILEVEL, ID_TOOL_GRAY, ID_TOOL_24BIT_COLOR, ID_TOOL_PALETTE_EDIT, ID_TOOL_ADJUST,
                      ID_TOOL_SELECT_AREA, ID_TOOL_COLOR_DELETE, ID_TOOL_COLOR_MODIFY, ID_TOOL_COLOR_EXTRACT}),
       {ID_TOOL_SELECT_AREA, ID_TOOL_COLOR_DELETE, ID_TOOL_COLOR_MODIFY, ID_TOOL_COLOR_EXTRACT}},
      {3,
       With(kCommon, {ID_TOOL_SMOOTH, ID_TOOL_EDGE, ID_TOOL_BILEVEL, ID_TOOL_GRAY, ID_TOOL_8BIT_COLOR_2,
                      ID_TOOL_ADJUST, ID_TOOL_SELECT_AREA, ID_TOOL_COLOR_DELETE, ID_TOOL_COLOR_MODIFY,
                      ID_TOOL_COLOR_EXTRACT}),
       always},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    doc.m_nCurrentPage = c.page;
    // Ends the area selection left by the previous case; otherwise the full set would be read in
    // selecting mode.
    view->SetCurrentEdit(nullptr, 0);
    EXPECT_EQ(EnabledOf(kTableIds), c.enabled);
    int check = -1;
    Enabled(ID_TOOL_SELECT_AREA, &check);
    EXPECT_EQ(check, 0);
    SelectArea();
    ASSERT_TRUE(view->IsSelectingArea());
    // The bilevel page does not offer area selection, so its commands are not compared during the
    // forced one; only the check mark is tested for it.
    if (c.page != 0) EXPECT_EQ(EnabledOf(kTableIds), c.selecting);
    Enabled(ID_TOOL_SELECT_AREA, &check);
    EXPECT_EQ(check, 1);
  }
  view->SetCurrentEdit(nullptr, 0);
  // One image document: no join; every range member answers like the first.
  EXPECT_FALSE(Enabled(ID_TOOL_JOIN));
  EXPECT_TRUE(Enabled(ID_CROP_PAPER_LAST));
  EXPECT_TRUE(Enabled(ID_CROP_USER4));
  EXPECT_TRUE(Enabled(ID_CROP_FRAME));
}

TEST_F(ToolMenu, QueriesOfTheEditingCommands) {
  AddPage(Filled<img::CDibMono>(16, 16, 1, 0));
  AddPage(Filled<img::CDib8Bpp>(16, 16, 8, 0));
  AddPage(Filled<img::CDib24Bpp>(16, 16, 24, 0));
  Show(100, 100);
  struct Case {
    int page, kind;
    bool transparent, translucent, gradient;
  };
  // The answers depend on page and edit kind together. Kind 6 gets nothing on the bilevel page,
  // transparency on the grey one and translucency as well on the 24-bit one, while on that last
  // page kind 13 adds the gradient and kind 7 loses translucency.
  for (const Case c : {Case{0, 6, false, false, false}, Case{1, 6, true, false, false}, Case{1, 12, true, false, false},
                       Case{1, 5, false, false, false}, Case{2, 6, true, true, false}, Case{2, 13, true, true, true},
                       Case{2, 7, true, false, false}}) {
    SCOPED_TRACE(c.kind);
    doc.m_nCurrentPage = c.page;
    view->SetCurrentEdit(std::make_unique<viewtest::StubEdit>(view.get()), c.kind);
    EXPECT_EQ(bool(view->CanUseTransparent()), c.transparent);
    EXPECT_EQ(bool(view->CanUseTranslucent()), c.translucent);
    EXPECT_EQ(bool(view->CanUseGradient()), c.gradient);
  }
  view->SetCurrentEdit(nullptr, 0);
  // With no join in progress the merged size is that of the page itself, 16 pixels wide.
  EXPECT_EQ(view->GetMergedSize().cx, 16);
}

TEST_F(ToolMenu, UndoOfAFrameCropRestoresThePageOnce) {
  AddPage(viewtest::GreyImage(100, 80, [](int x, int y) { return (x + 3 * y) % 200; }));
  Show(200, 160);
  CPageInfo& page = doc.GetPage(0);
  // Kept for comparing addresses: undo has to bring back this very image object, not an equal
  // copy.
  img::CDib* original = page.m_pDib.get();
  // The values all differ, so an undo that mixed up two of the fields would be noticed.
  page.m_nForeValue = 5, page.m_nBackValue = 250, page.m_nFrameValue = 9;
  page.m_nFileType = 6;
  doc.SetMirrorFlag(TRUE);
  EXPECT_FALSE(Enabled(ID_TOOL_UNDO));
  // The current size placed with its top-left corner at (20, 10): the content moves by that.
  GetFrameOptions().cropBasePoint = 1;
  view->OnCmdMsg(ID_CROP_CURRENT, ui::kCommand);
  ASSERT_EQ(view->GetToolState(), 5);
  // Point 4 holds the width and height of the fixed frame, not a position; here they are the 100 x
  // 80 of the page.
  EXPECT_EQ(view->GetToolPoint(4).x, 100);
  EXPECT_EQ(view->GetToolPoint(4).y, 80);
  // One click is enough for a fixed frame: it crops, returns to state 0 and releases the cursor.
  view->ToolOnLButtonDown(0, POINT{20, 10});
  EXPECT_EQ(view->GetToolState(), 0);
  EXPECT_FALSE(Clipped());
  img::CDib* cropped = view->GetCurrentDib();
  ASSERT_NE(cropped, original);
  EXPECT_EQ(cropped->GetWidth(), 100);
  EXPECT_EQ(cropped->GetHeight(), 80);
  EXPECT_FALSE(page.m_bMirror);
  // Resolution and foreground value are changed after the crop, so the 200 and 5 expected below
  // can only come from what was saved with the old image.
  doc.SetCurrentPageResolution(300);
  page.m_nForeValue = 1;
  EXPECT_TRUE(Enabled(ID_TOOL_UNDO));
  // Negative and mirror keep the kept image.
  doc.SetNegative(TRUE);
  doc.SetNegative(FALSE);
  EXPECT_TRUE(Enabled(ID_TOOL_UNDO));
  view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
  EXPECT_EQ(view->GetCurrentDib(), original);
  EXPECT_EQ(doc.GetCurrentPageResolution(), 200);
  EXPECT_EQ(page.m_nForeValue, 5);
  EXPECT_EQ(page.m_nBackValue, 250);
  EXPECT_EQ(page.m_nFrameValue, 9);
  EXPECT_EQ(page.m_nFileType, 6);
  EXPECT_TRUE(page.m_bMirror);
  EXPECT_FALSE(Enabled(ID_TOOL_UNDO));
  // The first undo used up the single level, so a second one must leave the page alone.
  view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
  EXPECT_EQ(view->GetCurrentDib(), original);
  // A rotation drops what a crop kept.
  view->OnCmdMsg(ID_CROP_CURRENT, ui::kCommand);
  // A frame at (0, 0) covers exactly the page, yet it still counts as a crop that can be undone.
  view->ToolOnLButtonDown(0, POINT{0, 0});
  EXPECT_TRUE(Enabled(ID_TOOL_UNDO));
  ASSERT_TRUE(doc.RotateCurrentPage(90));
  EXPECT_FALSE(Enabled(ID_TOOL_UNDO));
}

TEST_F(ToolMenu, CropFrameGeometry) {
  AddPage(Filled<img::CDib8Bpp>(64, 48, 8, 0));
  Show(100, 100);
  struct Corner {
    POINT p1, click, p2;
  };
  // Each axis keeps the corner at least 787 from the first point, in the direction of the click.
  // From 100, a click at 110 moves to 100 + 787 = 887, and 2000 stays as it is. A click at the
  // same coordinate goes to the negative side: 100 - 787 = -687.
  for (const Corner c : {Corner{{100, 100}, {110, 110}, {887, 887}}, Corner{{100, 100}, {100, 100}, {-687, -687}},
                         Corner{{100, 100}, {2000, 50}, {2000, -687}}, Corner{{0, 0}, {-10, 900}, {-787, 900}}}) {
    view->SetToolPoint(0, c.p1);
    view->SetCropCorner(c.click.x, c.click.y);
    EXPECT_EQ(view->GetToolPoint(1).x, c.p2.x);
    EXPECT_EQ(view->GetToolPoint(1).y, c.p2.y);
  }
  struct Base {
    int base;
    POINT centre;
  };
  // The click is (200, 300) and the frame 1000 x 700, so a centre lies 500 and 350 away from a
  // corner. Bases 1 to 4 take the click as top-left, bottom-left, bottom-right and top-right
  // corner; 0 and the out-of-range 7 take it as the centre.
  for (const Base b : {Base{1, {700, 650}}, Base{2, {700, -50}}, Base{3, {-300, -50}}, Base{4, {-300, 650}},
                       Base{0, {200, 300}}, Base{7, {200, 300}}}) {
    const POINT c = CQUILLARNView::FixedFrameCentre(200, 300, 1000, 700, b.base);
    EXPECT_EQ(c.x, b.centre.x) << b.base;
    EXPECT_EQ(c.y, b.centre.y) << b.base;
  }
}

TEST_F(ToolMenu, TwoPointFrameCropsAtLeastTheSmallestFrame) {
  AddPage(Filled<img::CDib8Bpp>(2000, 1500, 8, 40));
  doc.GetPage(0).m_nBackValue = 7;
  Show(200, 150);
  view->OnCmdMsg(ID_CROP_FRAME, ui::kCommand);
  EXPECT_EQ(view->GetToolState(), 3);
  // Waiting for the first free corner does not count as busy, in contrast to state 5 of the fixed
  // frames.
  EXPECT_FALSE(view->IsToolBusy());
  view->ToolOnLButtonDown(0, POINT{100, 100});
  EXPECT_EQ(view->GetToolState(), 4);
  EXPECT_TRUE(Clipped());
  // The click is only 10 pixels away, so the corner is pushed out to 887. Both corners belong to
  // the frame, which gives 887 - 100 + 1 = 788 pixels each way.
  view->ToolOnLButtonDown(0, POINT{110, 110});
  EXPECT_EQ(view->GetToolState(), 0);
  EXPECT_FALSE(Clipped());
  img::CDib* dib = view->GetCurrentDib();
  EXPECT_EQ(dib->GetWidth(), 788);
  EXPECT_EQ(dib->GetHeight(), 788);
}

TEST_F(ToolMenu, PaperFramesInPixels) {
  AddPage(Filled<img::CDib8Bpp>(1000, 700, 8, 0));
  Show(200, 150);
  struct Paper {
    uint32_t id;
    int dpi;
    LONG w, h;
  };
  // A paper size becomes pixels through the page's resolution, while the current size ignores it:
  // 1000 x 700 comes out at both 300 and 72 dpi.
  for (const Paper p : {Paper{33226, 200, 9842, 7055}, Paper{33244, 300, 2480, 3507}, Paper{ID_CROP_CURRENT, 300, 1000, 700},
                        Paper{ID_CROP_CURRENT, 72, 1000, 700}}) {
    SCOPED_TRACE(p.id);
    doc.SetCurrentPageResolution(p.dpi);
    view->OnCmdMsg(p.id, ui::kCommand);
    EXPECT_EQ(view->GetToolState(), 5);
    EXPECT_TRUE(view->IsToolBusy());
    EXPECT_TRUE(Clipped());
    EXPECT_EQ(view->GetToolPoint(4).x, p.w);
    EXPECT_EQ(view->GetToolPoint(4).y, p.h);
    // Escape leaves the fixed frame in one step, so the next command starts from state 0 with a
    // free cursor.
    h.Key(*view, ui::VK_ESCAPE);
    EXPECT_EQ(view->GetToolState(), 0);
    EXPECT_FALSE(Clipped());
  }
  // User sizes: stored values are clamped before the dialog shows them; OK stores the answer.
  settingsHost.settings.SetUserCropSize(1, 20, 20000);
  std::vector<std::pair<double, double>> shown;
  // The hook reads this at each call. With FALSE it still writes 254 and 127, so the stored 20
  // checked afterwards shows that a cancelled dialog saves neither the answer nor the clamped
  // size.
  BOOL answer = FALSE;
  tooldialogs::SetCropSizeDialog([&](double* w, double* hgt) {
    shown.emplace_back(*w, *hgt);
    *w = 254, *hgt = 127;
    return answer;
  });
  doc.SetCurrentPageResolution(100);
  view->OnCmdMsg(ID_CROP_USER1 + 1, ui::kCommand);
  EXPECT_EQ(view->GetToolState(), 0);
  double w = 0, hgt = 0;
  settingsHost.settings.GetUserCropSize(1, &w, &hgt);
  EXPECT_EQ(w, 20);
  answer = TRUE;
  view->OnCmdMsg(ID_CROP_USER1 + 1, ui::kCommand);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (std::pair<double, double>{50, 16000}));
  EXPECT_EQ(view->GetToolState(), 5);
  // The sizes are in millimetres: 254 / 25.4 * 100 dpi = 1000 pixels, and 127 gives 500.
  EXPECT_EQ(view->GetToolPoint(4).x, 1000);
  EXPECT_EQ(view->GetToolPoint(4).y, 500);
  settingsHost.settings.GetUserCropSize(1, &w, &hgt);
  EXPECT_EQ(w, 254);
  EXPECT_EQ(hgt, 127);
  view->CancelToolStep(TRUE);
}

TEST_F(ToolMenu, PromptsStepsBackAndEnds) {
  AddPage(Filled<img::CDib8Bpp>(200, 150, 8, 90));
  Show(200, 150);
  EXPECT_EQ(CQUILLARNView::ToolPrompt(0), 57345u);
  EXPECT_EQ(CQUILLARNView::ToolPrompt(5), 1508u);
  EXPECT_EQ(CQUILLARNView::ToolPrompt(16), 1544u);
  EXPECT_EQ(CQUILLARNView::ToolPrompt(23), 1557u);
  // Four-point: Escape in 12 leaves P1-P2 drawn, then nothing, then the end.
  const auto store = [&] { return viewtest::Bytes(view->BackingStore()); };
  const std::vector<uint8_t> clean = store();
  view->OnCmdMsg(ID_TOOL_4POINT, ui::kCommand);
  EXPECT_EQ(view->GetToolState(), 10);
  // Points and states are set directly instead of by clicks, so the test must also draw the
  // markers that belong to them.
  view->SetToolPoint(0, POINT{10, 10});
  view->SetToolPoint(1, POINT{150, 20});
  view->SetToolPoint(2, POINT{160, 120});
  view->SetToolState(11);
  view->DrawToolMarkers(0, view->WindowDC(), nullptr, nullptr, nullptr);
  const std::vector<uint8_t> firstSegment = store();
  EXPECT_NE(firstSegment, clean);
  // Drawing again in the same state erases the markers. They have to be gone before the state
  // changes, because state 12 draws a different set and would not cancel the old one.
  view->DrawToolMarkers(0, view->WindowDC(), nullptr, nullptr, nullptr);
  EXPECT_EQ(store(), clean);
  view->SetToolState(12);
  view->DrawToolMarkers(0, view->WindowDC(), nullptr, nullptr, nullptr);
  // Sets the clip by hand as well, so that its release during the steps back can be observed.
  view->ClipCursorToView(TRUE);
  // Stepping back erases the markers of state 12 and draws those of 11; the store must equal the
  // earlier picture byte for byte.
  h.Key(*view, ui::VK_ESCAPE);
  EXPECT_EQ(view->GetToolState(), 11);
  EXPECT_EQ(store(), firstSegment);
  h.Key(*view, ui::VK_ESCAPE);
  EXPECT_EQ(view->GetToolState(), 10);
  EXPECT_EQ(store(), clean);
  EXPECT_FALSE(Clipped());
  h.Key(*view, ui::VK_ESCAPE);
  EXPECT_EQ(view->GetToolState(), 0);

  // Measuring: a second click on the first point only beeps, and the cursor is free.
  view->OnCmdMsg(ID_VIEW_MEASURE_BASE, ui::kCommand);
  EXPECT_EQ(view->GetToolState(), 6);
  view->ToolOnLButtonDown(0, POINT{30, 40});
  EXPECT_EQ(view->GetToolState(), 7);
  EXPECT_TRUE(Clipped());
  const int beeps = h.Beeps();
  // The rejected click keeps state and first point, so the measurement can go on with the next
  // click.
  view->ToolOnLButtonDown(0, POINT{30, 40});
  EXPECT_EQ(h.Beeps(), beeps + 1);
  EXPECT_EQ(view->GetToolState(), 7);
  EXPECT_FALSE(Clipped());
  // The base dialog gets both points and the resolution; its scale is the view's afterwards.
  std::vector<int> seen;
  tooldialogs::SetMeasureDialogs(
      [&](POINT a, POINT b, int dpi, double* scale) {
        // Records the scale as it comes in, 0 before a base was measured, and only then overwrites
        // it.
        seen = {int(a.x), int(a.y), int(b.x), int(b.y), dpi, int(*scale)};
        *scale = 5;
        return TRUE;
      },
      {});
  // A different second point completes the measurement; the dialog receives both points in the
  // order they were clicked.
  view->ToolOnLButtonDown(0, POINT{33, 44});
  EXPECT_EQ(seen, (std::vector<int>{30, 40, 33, 44, 200, 0}));
  EXPECT_EQ(view->GetMeasureScale(), 5);
  EXPECT_EQ(view->GetToolState(), 0);
  EXPECT_EQ(store(), clean);

  // Deactivation ends every state but the join's confirmation and its one-pair question.
  for (const std::pair<int, int> s : {std::pair{3, 0}, std::pair{5, 0}, std::pair{7, 0}, std::pair{11, 0},
                                      std::pair{14, 0}, std::pair{20, 20}, std::pair{22, 22}}) {
    view->SetToolState(s.first);
    // No view takes over here, so states 20 and 22 stay.
    view->OnActivateView(false, nullptr, view.get());
    EXPECT_EQ(view->GetToolState(), s.second) << s.first;
  }
  // The last case leaves state 22 in place, and it must not reach the teardown.
  view->SetToolState(0);
}

// The markers toggle exactly the pixels of their segments: those a NOT-XOR red pen changes on a
// blank surface, drawn here from the same client points.
TEST_F(ToolMenu, MarkersDrawnTwiceLeaveTheStoreAndMatchAReference) {
  AddPage(viewtest::GreyImage(400, 300, viewtest::ChartValue));
  Show(240, 180);
  for (double zoom : {0.25, 1.0, 3.0}) {
    SCOPED_TRACE(zoom);
    view->SetZoom(nullptr, zoom);
    // Pending painting is done first; otherwise it could change the store between the two
    // snapshots and pass for marker pixels.
    view->UpdateWindow();
    // The points stay within 20 image pixels of the visible centre, at zoom 3 within 60 client
    // pixels, so the segments fall inside the view at each zoom.
    const POINT centre = view->GetCenterImagePoint();
    view->SetToolPoint(0, POINT{centre.x - 20, centre.y - 15});
    view->SetToolPoint(1, POINT{centre.x + 15, centre.y + 12});
    for (int state : {4, 7}) {
      view->SetToolState(state);
      const plat::CBitmap& bm = view->BackingStore();
      const std::vector<uint8_t> before = viewtest::Bytes(bm);
      view->DrawToolMarkers(0, view->WindowDC(), nullptr, nullptr, nullptr);
      // Collects positions only, since the new colours depend on the image below the markers.
      std::set<std::pair<int, int>> changed;
      for (int y = 0; y < bm.Height(); ++y)
        for (int x = 0; x < bm.Width(); ++x) {
          const size_t i = (size_t(y) * size_t(bm.Width()) + size_t(x)) * 4;
          if (std::memcmp(&before[i], bm.Row(y) + size_t(x) * 4, 4) != 0) changed.insert({x, y});
        }
      // The reference.
      plat::UniqueDC dc(plat::CreateCompatibleDC(nullptr));
      plat::UniqueBitmap ref(plat::CreateBitmap(bm.Width(), bm.Height(), 1, 32, nullptr));
      plat::SelectObject(dc.get(), ref.get());
      const RECT all{0, 0, bm.Width(), bm.Height()};
      // NOT-XOR on white yields the pen's red, and a second pass restores white. A pixel therefore
      // differs from white exactly when an odd number of segments cross it, which is also when it
      // changes on the real image.
      plat::FillRect(dc.get(), &all, RGB(255, 255, 255));
      // When enlarged, the lines run near the middle of the image pixel: at zoom 3 the shift is
      // int(1.5 + 0.5) = 2. At 1 and below it is 0.
      const int shift = zoom > 1 ? int(zoom * 0.5 + 0.5) : 0;
      auto at = [&](POINT p) {
        POINT c = view->ImageToClient(p);
        return POINT{c.x + shift, c.y + shift};
      };
      const POINT a = at(view->GetToolPoint(0)), b = at(view->GetToolPoint(1));
      std::vector<std::pair<POINT, POINT>> segments;
      if (state == 4) {
        // State 4 draws the frame with both diagonals: the diagonal a-b, one vertical side, the
        // other diagonal, the second vertical side, then the two horizontal ones. Crossings
        // cancel, so a segment listed twice or left out changes the result.
        segments = {{a, b}, {b, {b.x, a.y}}, {{b.x, a.y}, {a.x, b.y}}, {{a.x, b.y}, a}, {a, {b.x, a.y}}, {b, {a.x, b.y}}};
      } else {
        // State 7 draws a right triangle: the measured line and its vertical and horizontal legs.
        segments = {{a, b}, {b, {b.x, a.y}}, {{b.x, a.y}, a}};
      }
      for (const auto& [p, q] : segments) plat::DrawLine(dc.get(), p.x, p.y, q.x, q.y, RGB(255, 0, 0), plat::R2_NOTXORPEN);
      std::set<std::pair<int, int>> expected;
      for (int y = 0; y < bm.Height(); ++y)
        for (int x = 0; x < bm.Width(); ++x)
          if (ref->GetPixel(x, y) != RGB(255, 255, 255)) expected.insert({x, y});
      // Two empty sets would compare equal, so the reference must contain some pixels.
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(changed, expected) << state;
      view->DrawToolMarkers(0, view->WindowDC(), nullptr, nullptr, nullptr);
      EXPECT_EQ(viewtest::Bytes(bm), before) << state;
    }
  }
  view->SetToolState(0);
}


// The page as a netpbm file: 1-bit pages as PBM (1 is black, the palette's index 0), 24-bit as PPM.
std::string Pnm(img::CDib& dib) {
  const int w = dib.GetWidth(), h = dib.GetHeight();
  const bool mono = dib.GetBitCount() == 1;
  std::string out = std::string(mono ? "P4\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n" +
                    (mono ? "" : "255\n");
  for (const auto& row : apptest::Rows(dib)) {
    if (mono) {
      for (int i = 0; i < (w + 7) / 8; ++i) {
        // PBM writes black as 1 while the page holds black as 0, so the bits are inverted.
        BYTE b = BYTE(~row[size_t(i)]);
        // This byte exists only when the width is not a multiple of 8. For w = 45 it is byte 5
        // with 45 % 8 = 5 pixels, so the mask 0xF8 keeps the upper five bits. Without it, the
        // inverted padding would differ from the cutter's output.
        if (i == w / 8) b = BYTE(b & (0xFF << (8 - w % 8)));  // the padding bits are 0
        out += char(b);
      }
    } else {
      // The rows store blue, green, red; PPM wants red first.
      for (int x = 0; x < w; ++x) out += {char(row[size_t(x) * 3 + 2]), char(row[size_t(x) * 3 + 1]), char(row[size_t(x) * 3])};
    }
  }
  return out;
}

// The frame crop of the command against the netpbm cutter padding with black, for a frame over
// the top-left and one over the bottom-right corner of the page.
TEST_F(ToolMenu, CommandCropEqualsThePeerCutter) {
  if (std::system("pamcut -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "pamcut is not installed";
  // The width 45 leaves a partly used last byte, and the pattern 01011010 makes a shift by one
  // pixel visible.
  auto mono = Filled<img::CDibMono>(45, 30, 1, 0x5A);
  auto colour = std::make_unique<img::CDib24Bpp>();
  ASSERT_EQ(colour->Create(37, 29, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(colour->GetLineStride()), 0);
  for (int y = 0; y < 29; ++y) {
    // The bytes vary along both axes, wrapping at 256, so an offset in either direction or swapped
    // channels show up in the comparison.
    for (size_t i = 0; i < 37 * 3; ++i) row[i] = BYTE(i * 7 + size_t(y) * 13);
    colour->WriteLines(row.data(), 1);
  }
  colour->EndAccess(1);
  AddPage(std::move(mono));
  AddPage(std::move(colour));
  Show(200, 150);
  GetFrameOptions().cropBasePoint = 1;
  const std::string dir = ::testing::TempDir();
  for (int page : {0, 1}) {
    for (const POINT at : {POINT{-10, -5}, POINT{15, 12}}) {
      SCOPED_TRACE(std::to_string(page) + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
      doc.m_nCurrentPage = page;
      // Background 0 is black on both pages, which matches the padding of the netpbm tools.
      doc.GetPage(page).m_nBackValue = 0;
      img::CDib* source = view->GetCurrentDib();
      const int w = source->GetWidth(), hgt = source->GetHeight();
      const std::string in = dir + "/tool_crop_in.pnm", out = dir + "/tool_crop_out.pnm";
      std::ofstream(in, std::ios::binary) << Pnm(*source);
      // pamcut counts negative edges from the far side: a frame over the near edges is padded first.
      const int padX = std::max<int>(0, -at.x), padY = std::max<int>(0, -at.y);
      const std::string command = "pnmpad -black -left " + std::to_string(padX) + " -top " + std::to_string(padY) +
                                  " " + in + " | pamcut -left " + std::to_string(at.x + padX) + " -top " +
                                  std::to_string(at.y + padY) + " -width " + std::to_string(w) + " -height " +
                                  std::to_string(hgt) + " -pad > " + out + " 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0);
      std::stringstream peer;
      peer << std::ifstream(out, std::ios::binary).rdbuf();
      view->OnCmdMsg(ID_CROP_CURRENT, ui::kCommand);
      view->ToolOnLButtonDown(0, at);
      ASSERT_NE(view->GetCurrentDib(), source);
      EXPECT_EQ(Pnm(*view->GetCurrentDib()), peer.str());
      // Restores the full page, so that the next frame is cut from the original and not from this
      // result.
      view->OnCmdMsg(ID_TOOL_UNDO, ui::kCommand);
      ASSERT_EQ(view->GetCurrentDib(), source);
    }
  }
}

}  // namespace

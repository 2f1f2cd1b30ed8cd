// The palette tool of the main frame with window doubles that record what the frame asks of
// them, over real image windows; and the neutral state of the colour and edit-tool panes while
// no image window is active, on test panes that hold their controls.

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/ImageDocument.h"
#include "app/QUILLARNView.h"
#include "frame/ColorSwatch.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/Dib8Bpp.h"
#include "platform/raster/Gdi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include "tests/frame/FrameTestSupport.h"

namespace kelda {
namespace {

using test::FrameTest;
using test::TestFrame;

// Builds an 8 by 8 page: kind 4 is 24-bit without a palette, 2 is 256-colour, and anything else
// gets the 8-bit class, so 1 is the code to pass for grey. The kind check at the end fails if
// class and code disagree. Palette entries run blue, green, red: entry 10 is 10, 10, 10 for grey
// and 10, 0, 245 otherwise.
std::unique_ptr<img::CDib> Page(int kind) {
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i)
    palette[size_t(i)] = kind == 1 ? RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0} : RGBQUAD{BYTE(i), 0, BYTE(255 - i), 0};
  std::unique_ptr<img::CDib> dib;
  if (kind == 4) dib = std::make_unique<img::CDib24Bpp>();
  else if (kind == 2) dib = std::make_unique<img::CDib256Color>();
  else dib = std::make_unique<img::CDib8Bpp>();
  EXPECT_EQ(dib->Create(8, 8, kind == 4 ? nullptr : palette.data(), 0, 0, 0, 0, 0, 0), 1);
  // Every byte is 1, so on the palette kinds the pixels are index 1. The row is sized by the line
  // stride, which may be more than 8 bytes.
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 1);
  for (int y = 0; y < 8; ++y) dib->WriteLines(row.data(), 1);
  dib->EndAccess(1);
  EXPECT_EQ(dib->GetKindCode(), kind);
  return dib;
}

// A palette-tool window double: its calls in order ("show", "hide", "move", "view", "let go",
// "mode N", "palette N", "colour").
struct ToolDouble : CColorSetterWindow {
  RECT GetWindowRect() const override { return rect; }
  // The size is fixed at 100 by 80, so a move to 300, 200 gives the rectangle 300, 200, 400, 280.
  // Tests also call this to play the user's drag.
  void SetPosition(POINT p) override {
    rect = RECT{p.x, p.y, p.x + 100, p.y + 80};
    calls.push_back("move");
  }
  bool IsWindowVisible() const override { return visible; }
  void ShowWindow(bool show) override {
    visible = show;
    calls.push_back(show ? "show" : "hide");
  }
  void SetCustomColors(const std::array<COLORREF, 16>&) override {}
  std::array<COLORREF, 16> GetCustomColors() const override { return {}; }
  void SetFullSize(bool) override {}
  bool IsFullSize() const override { return false; }
  // Attaching replaces the held view, and a null one is logged as "no view". Letting go clears the
  // held view if it is the one named and returns whether it was, so letting go of another view
  // leaves this one attached.
  bool SetView(CQUILLARNView* v, bool attach) override {
    if (!attach) {
      calls.push_back("let go");
      const bool was = v == view;
      if (was) view = nullptr;
      return was;
    }
    view = v;
    calls.push_back(v ? "view" : "no view");
    return true;
  }
  void SetMode(int m) override {
    mode = m;
    calls.push_back("mode " + std::to_string(m));
  }
  int GetMode() const override { return mode; }
  void SetColor(COLORREF c) override {
    color = c;
    calls.push_back("colour");
  }
  void SetPalette(const std::vector<RGBQUAD>& p) override { calls.push_back("palette " + std::to_string(p.size())); }
  bool Called(const std::string& what) const { return std::find(calls.begin(), calls.end(), what) != calls.end(); }

  RECT rect{0, 0, 100, 80};
  bool visible = false;
  int mode = -1;
  COLORREF color = 0;
  CQUILLARNView* view = nullptr;
  std::vector<std::string> calls;
};

class PaletteTool : public FrameTest {
 protected:
  // Builds the frame with two doubles and a fixed palette tool state. The factories run inside
  // Create and hand ownership to the frame; picker and setter keep bare pointers, good for as long
  // as the frame lives. onLoad has to be set before Create, which calls it: with shown true the
  // setter already stands at 40, 30 when Create returns.
  void Make(bool shown) {
    CMainFrame::Furniture f;
    f.selectColorTool = [this](CMainFrame&) {
      auto t = std::make_unique<ToolDouble>();
      picker = t.get();
      return t;
    };
    f.setColorTool = [this](CMainFrame&) {
      auto t = std::make_unique<ToolDouble>();
      setter = t.get();
      return t;
    };
    frame = std::make_unique<TestFrame>(f);
    frame->onLoad = [shown](TestFrame& fr) {
      fr.m_bPaletteToolShown = shown;
      fr.m_ptPaletteTool = POINT{40, 30};
    };
    ASSERT_TRUE(frame->Create("kelda", MainMenu()));
    frame->MainWindow()->show();
    type = &app.AddDocumentType(std::make_unique<ui::DocumentType>(
        [] { return std::make_unique<CImageDocument>(); }, [](ui::Document&) { return std::make_unique<CChildFrame>(); }));
  }
  // Clearing the modified flags first lets the windows close without a question about saving. A
  // test that never called Make has no frame and nothing to close.
  void TearDown() override {
    if (!frame) return;
    for (const auto& d : type->Documents())
      if (auto* image = dynamic_cast<CImageDocument*>(d.get())) image->SetModifiedFlag(FALSE);
    frame->CloseAllChildren();
  }
  // An image window whose document holds pages of these kinds, the first current.
  CQUILLARNView& Open(std::initializer_list<int> kinds) {
    // Pages go in at the current count, so the kinds keep their order, and GoToPage makes the
    // first one current before the window exists. Activation and the pump come last, so the frame
    // has dealt with the new window when the view is returned.
    auto* doc = dynamic_cast<CImageDocument*>(type->CreateNewDocument());
    for (int k : kinds) EXPECT_TRUE(doc->InsertPage(doc->GetPageCount(), Page(k), 3, 200));
    doc->GoToPage(0);
    ui::MdiChild* child = type->CreateNewFrame(*frame, *doc);
    child->InitialUpdateFrame();
    frame->MDIActivate(*child);
    h.Pump();
    return *doc->MainViews().front();
  }
  // Empties the logs but leaves visible, rect, mode and view alone, so new calls can be judged
  // against the old state.
  void Clear() { picker->calls.clear(), setter->calls.clear(); }

  std::unique_ptr<TestFrame> frame;
  ToolDouble* picker = nullptr;
  ToolDouble* setter = nullptr;
  ui::DocumentType* type = nullptr;
};

TEST_F(PaletteTool, StartWithoutAWindowShowsTheSetterAndAGreyViewTheFilledPicker) {
  Make(true);
  EXPECT_TRUE(setter->visible);
  EXPECT_FALSE(picker->visible);
  EXPECT_TRUE(setter->Called("no view"));
  EXPECT_EQ(setter->rect.left, 40);

  // The grey page is current, so the picker gets mode 1 and its 256 entries while the setter
  // hides.
  CQUILLARNView& view = Open({1, 4});
  EXPECT_EQ(frame->m_pPaletteToolView, &view);
  EXPECT_TRUE(picker->visible);
  EXPECT_FALSE(setter->visible);
  EXPECT_EQ(picker->mode, 1);
  EXPECT_TRUE(picker->Called("palette 256"));
  EXPECT_EQ(picker->view, &view);

  // The user moves the picker; the next page is full colour: the setter takes its place.
  picker->SetPosition(POINT{300, 200});
  Clear();
  // The command goes straight to the view, and the page change has to reach the frame from there.
  // The setter must take over the picker's corner, 300, 200, rather than the 40, 30 that was
  // loaded.
  view.OnCmdMsg(ID_PAGE_NEXT, ui::kCommand);
  EXPECT_FALSE(picker->visible);
  EXPECT_TRUE(setter->visible);
  EXPECT_EQ(setter->rect.left, 300);
  EXPECT_EQ(setter->rect.top, 200);
  EXPECT_EQ(setter->mode, 4);
  EXPECT_EQ(setter->view, &view);
}

TEST_F(PaletteTool, SameKindKeepsThePickerAnotherKindRefillsIt) {
  Make(true);
  CQUILLARNView& view = Open({1, 1, 2});
  ASSERT_TRUE(picker->visible);
  CQUILLARNDoc* doc = view.GetDocument();
  Clear();
  // The page number is written directly, past the document's own page change, so the logs reflect
  // the UpdatePaletteTool call alone. Both grey pages have equal palettes, and the picker must get
  // neither mode nor palette again.
  doc->m_nCurrentPage = 1;  // grey to grey
  frame->UpdatePaletteTool(&view, TRUE);
  EXPECT_TRUE(picker->visible);
  EXPECT_FALSE(picker->Called("mode 1"));
  EXPECT_FALSE(picker->Called("palette 256"));
  Clear();
  // The picker serves kinds 1 and 2 alike, so the same window stays and is refilled: its mode goes
  // from 1 to 2.
  doc->m_nCurrentPage = 2;  // grey to 8-bit colour
  frame->UpdatePaletteTool(&view, TRUE);
  EXPECT_TRUE(picker->Called("mode 2"));
  EXPECT_TRUE(picker->Called("palette 256"));
  EXPECT_EQ(picker->mode, 2);

  // A view inside an editing operation's dialog changes nothing.
  Clear();
  // Page 0 is grey while the picker still has mode 2, so an update that took effect would log
  // calls; both values of the second argument must leave the logs empty.
  view.SetDialogRunning(TRUE);
  doc->m_nCurrentPage = 0;
  frame->UpdatePaletteTool(&view, TRUE);
  frame->UpdatePaletteTool(&view, FALSE);
  EXPECT_TRUE(picker->calls.empty());
  EXPECT_TRUE(setter->calls.empty());
  view.SetDialogRunning(FALSE);
}

TEST_F(PaletteTool, ToggleBeepsDuringAZoomDragAndItsCheckFollowsTheFlag) {
  Make(false);
  CQUILLARNView& view = Open({1});
  EXPECT_FALSE(picker->visible || setter->visible);
  // Gets the check as a menu would, by routing an update through the frame's command route; if no
  // handler sets one, the result is 0.
  auto checked = [&] {
    ui::CommandState s(ID_VIEW_PALETTE_TOOL);
    ui::RouteUpdate(frame->CommandRoute(), s);
    return s.check_.value_or(0);
  };
  EXPECT_EQ(checked(), 0);
  h.Command(*frame, ID_VIEW_PALETTE_TOOL);
  EXPECT_TRUE(picker->visible);
  EXPECT_EQ(checked(), 1);
  h.Command(*frame, ID_VIEW_PALETTE_TOOL);
  EXPECT_FALSE(picker->visible);
  EXPECT_EQ(checked(), 0);

  // During a zoom drag the command beeps and shows no window, yet the flag still flips, so the
  // check reads 1 with the picker hidden. Beeps are counted from the value before, so earlier ones
  // don't matter.
  view.SetZoomDragState(1);
  const int beeps = h.Beeps();
  h.Command(*frame, ID_VIEW_PALETTE_TOOL);
  EXPECT_EQ(h.Beeps(), beeps + 1);
  EXPECT_FALSE(picker->visible);
  EXPECT_EQ(checked(), 1);
  view.SetZoomDragState(0);

  // The close buttons: hidden, the place remembered, the flag off.
  frame->ShowPaletteTool(true);
  ASSERT_TRUE(picker->visible);
  picker->SetPosition(POINT{77, 66});
  frame->HidePaletteTool();
  EXPECT_FALSE(picker->visible);
  EXPECT_FALSE(frame->m_bPaletteToolShown);
  EXPECT_EQ(frame->m_ptPaletteTool.x, 77);
}

TEST_F(PaletteTool, ClosingTheLastImageWindowLeavesTheSetterWithoutAView) {
  Make(true);
  CQUILLARNView& view = Open({1});
  ASSERT_EQ(picker->view, &view);
  dynamic_cast<CImageDocument*>(view.GetDocument())->SetModifiedFlag(FALSE);
  // With the last window gone the tool itself stays on: the frame drops its view, neither window
  // holds one, and the setter replaces the picker, as at a start without a window.
  ASSERT_TRUE(frame->CloseAllChildren());
  EXPECT_EQ(frame->m_pPaletteToolView, nullptr);
  EXPECT_EQ(picker->view, nullptr);
  EXPECT_FALSE(picker->visible);
  EXPECT_TRUE(setter->visible);
  EXPECT_EQ(setter->view, nullptr);
}

// A colour swatch of a test pane.
class SwatchDouble : public ui::Control, public IColorSwatch {
 public:
  // Keeps the colours in order, so a test sees how often a swatch was set as well as to what.
  void SetColor(COLORREF c) override { colors.push_back(c); }
  std::vector<COLORREF> colors;
};

// Stacks the controls 3 units apart, with tops at 0, 3, 6 and so on. They start with the text "x",
// so three spaces read back later must have been written after the pane was made.
ui::DialogTemplate PaneTemplate(uint32_t id, const std::vector<std::pair<uint32_t, ui::ControlKind>>& controls) {
  ui::DialogTemplate t{id, "pane", 200, 300, {}};
  int y = 0;
  for (const auto& [cid, kind] : controls) t.controls.push_back({cid, kind, "x", RECT{0, y++ * 3, 30, 3}, 0});
  return t;
}

TEST_F(FrameTest, PanesWithoutAnImageWindowShowTheirNeutralState) {
  using K = ui::ControlKind;
  const std::vector<std::pair<uint32_t, K>> color = {
      {32926, K::Push},   {32927, K::Push},   {32928, K::Push},   {32917, K::Static}, {32918, K::Static},
      {32919, K::Static}, {32920, K::Static}, {32921, K::Static}, {32922, K::Static}, {32923, K::Static},
      {32924, K::Static}, {32925, K::Static}, {32930, K::Static}, {32931, K::Static}, {35014, K::Push},
      {35015, K::Push}};
  const std::vector<std::pair<uint32_t, K>> edit = {
      {32948, K::Check},  {32949, K::Static}, {32950, K::Edit},   {32951, K::Spin},   {32952, K::Check},
      {32953, K::Check},  {32954, K::Check},  {32955, K::Static}, {32956, K::Edit},   {32957, K::Spin},
      {32936, K::Static}, {32937, K::Edit},   {32938, K::Spin},   {32958, K::Static}, {32959, K::Edit},
      {32960, K::Spin},   {35022, K::Check},  {35023, K::Edit},   {35024, K::Static}, {35026, K::Spin},
      {35025, K::Check},  {35027, K::Static}, {35028, K::Edit},   {35029, K::Spin},   {32943, K::Static},
      {32932, K::Radio},  {32933, K::Radio},  {32934, K::Radio},  {32935, K::Radio},  {32961, K::Push},
      {32962, K::Static}, {32963, K::Static}, {32964, K::Static}, {32965, K::Static}, {32966, K::Static},
      {32967, K::Static}, {32968, K::Static}, {32944, K::Static}, {32945, K::Combo},  {32946, K::Static},
      {32939, K::Edit},   {32940, K::Spin},   {32947, K::Static}, {32941, K::Edit},   {32942, K::Spin}};
  CMainFrame::Furniture f;
  f.colorPane = [&] { return std::make_unique<ui::Pane>(PaneTemplate(900, color), 900, ui::Pane::Dock::Right); };
  f.editToolPane = [&] { return std::make_unique<ui::Pane>(PaneTemplate(986, edit), 986, ui::Pane::Dock::Right); };
  TestFrame frame(f);
  frame.onLoad = [](TestFrame& fr) { fr.m_nLeaderType = 5; };
  ASSERT_TRUE(frame.Create("kelda", MainMenu()));
  frame.MainWindow()->show();
  ui::Pane& cp = *frame.GetColorPane();
  ui::Pane& ep = *frame.GetEditToolPane();
  SwatchDouble fore, back, current, frameColor;
  cp.Bind(32926, fore);
  cp.Bind(32927, back);
  cp.Bind(32928, current);
  ep.Bind(32961, frameColor);
  // The entries carry the data 0, 1, 2 and 5. Entry 3 holds 5, the leader type set in onLoad, so
  // data and index differ there and a selection by index would miss it. Starting from entry 0
  // makes the final 3 the frame's doing.
  for (int i = 0; i < 4; ++i) {
    ep.AddItemString(32945, "type");
    ep.SetItemData(32945, i, intptr_t(i == 3 ? 5 : i));
  }
  ep.SetItemSel(32945, 0);
  // An unlikely menu colour makes it plain where the swatches get theirs. System colours are
  // shared, so it is set to light grey again once the updates are done.
  plat::SetSysColor(plat::COLOR_MENU, RGB(1, 2, 3));
  // Two updates, and the swatches expect two colours: the neutral state is sent again the second
  // time instead of being skipped.
  frame.OnIdleUpdate();
  frame.OnIdleUpdate();
  plat::SetSysColor(plat::COLOR_MENU, RGB(0xF0, 0xF0, 0xF0));

  for (SwatchDouble* s : {&fore, &back, &current, &frameColor})
    EXPECT_EQ(s->colors, (std::vector<COLORREF>{RGB(1, 2, 3), RGB(1, 2, 3)}));
  for (uint32_t id : {32917u, 32918u, 32919u, 32920u, 32921u, 32922u, 32923u, 32924u, 32925u, 32930u})
    EXPECT_EQ(cp.GetItemText(id), "   ") << id;
  for (uint32_t id : {32926u, 32927u, 32928u}) EXPECT_FALSE(cp.IsItemEnabled(id)) << id;
  for (uint32_t id : {35014u, 35015u, 32931u}) EXPECT_FALSE(cp.IsItemVisible(id)) << id;

  // How one control should look. When blank is false the text is not checked; it does not mean the
  // text must differ from three spaces.
  struct State {
    uint32_t id;
    bool enabled, visible;
    bool blank;
  };
  const State states[] = {
      // transparency: tolerance and opacity
      {32950, false, true, true}, {32949, false, true, false}, {32951, false, true, false},
      {32956, false, true, true}, {32955, false, true, false}, {32957, false, true, false},
      {32948, false, true, false}, {32952, false, true, false}, {32954, false, true, false},
      // line width shown, frame width hidden
      {32937, false, true, true}, {32936, false, true, false}, {32938, false, true, false},
      {32958, true, false, false}, {32959, false, false, false}, {32960, false, false, false},
      // gradient, reverse gradient, constant-density width
      {35023, false, true, true}, {35024, false, true, false}, {35026, false, true, false},
      {35022, false, true, false}, {35025, false, true, false}, {35028, false, true, true},
      {35027, false, true, false}, {35029, false, true, false},
      // shapes
      {32943, false, true, false}, {32932, false, true, false}, {32933, false, true, false},
      // frame colour: the button's own enabled state is the framework's
      {32962, false, true, false}, {32963, false, true, true}, {32965, false, true, true},
      {32967, false, true, true}, {32964, false, true, false}, {32968, false, true, false},
      // leader controls
      {32944, false, false, false}, {32945, false, false, false}, {32946, false, false, false},
      {32939, false, false, false}, {32940, false, false, false}, {32947, false, false, false},
      {32941, false, false, false}, {32942, false, false, false},
  };
  for (const State& s : states) {
    EXPECT_EQ(ep.IsItemEnabled(s.id), s.enabled) << s.id;
    EXPECT_EQ(ep.IsItemVisible(s.id), s.visible) << s.id;
    if (s.blank) EXPECT_EQ(ep.GetItemText(s.id), "   ") << s.id;
  }
  EXPECT_TRUE(ep.IsItemVisible(32961));
  EXPECT_EQ(ep.GetItemSel(32945), 3);  // the entry whose data is the "Leader Type"
}

}  // namespace
}  // namespace kelda

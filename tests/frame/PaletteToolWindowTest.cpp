// The two palette tool windows as the program makes them, in the main frame over real image
// windows: filled from the page, clicks reaching the page's drawing colour, closing, and views
// that go.

#include <memory>
#include <vector>

#include <QMainWindow>

#include "app/ChildFrame.h"
#include "app/CommandIds.h"
#include "app/ImageDocument.h"
#include "app/QUILLARNView.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "imagecmd/SelectColorToolDialog.h"
#include "imagecmd/SetColorToolDialog.h"
#include "platform/ui/Document.h"
#include "tests/frame/FrameTestSupport.h"

namespace kelda {
namespace {

using test::FrameTest;
using test::TestFrame;

// Kind 4 gives a 24-bit page without a palette, any other kind a 256-colour one. Entries run blue,
// green, red, so entry 10 is 10, 245, 5 and reads as RGB(5, 245, 10).
std::unique_ptr<img::CDib> Page(int kind) {
  std::vector<RGBQUAD> palette(256);
  for (int i = 0; i < 256; ++i) palette[size_t(i)] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  std::unique_ptr<img::CDib> dib;
  if (kind == 4) dib = std::make_unique<img::CDib24Bpp>();
  else dib = std::make_unique<img::CDib256Color>();
  EXPECT_EQ(dib->Create(8, 8, kind == 4 ? nullptr : palette.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 1);
  for (int y = 0; y < 8; ++y) dib->WriteLines(row.data(), 1);
  dib->EndAccess(1);
  return dib;
}

class PaletteToolWindows : public FrameTest {
 protected:
  void SetUp() override { Make(false); }
  // Uses the program's own factories, which the casts to the window classes below rely on. onLoad
  // must be set before Create, so that the stored size and custom colour 3 are there for the
  // setter. After a second call picker, setter and type point into the new frame's set.
  void Make(bool expanded) {
    CMainFrame::Furniture f;
    f.selectColorTool = CSelectColorToolWindow::Make;
    f.setColorTool = CSetColorToolWindow::Make;
    frame = std::make_unique<TestFrame>(f);
    frame->onLoad = [expanded](TestFrame& fr) {
      fr.m_bPaletteToolShown = TRUE;
      fr.m_bPaletteToolFullSize = expanded;
      fr.m_customColors[3] = RGB(1, 2, 3);
    };
    ASSERT_TRUE(frame->Create("kelda", MainMenu()));
    frame->MainWindow()->show();
    type = &app.AddDocumentType(std::make_unique<ui::DocumentType>(
        [] { return std::make_unique<CImageDocument>(); }, [](ui::Document&) { return std::make_unique<CChildFrame>(); }));
    picker = &static_cast<CSelectColorToolWindow*>(frame->GetSelectColorTool())->Dialog();
    setter = &static_cast<CSetColorToolWindow*>(frame->GetSetColorTool())->Dialog();
  }
  void TearDown() override {
    for (const auto& d : type->Documents())
      if (auto* image = dynamic_cast<CImageDocument*>(d.get())) image->SetModifiedFlag(FALSE);
    frame->CloseAllChildren();
  }
  CQUILLARNView& Open(int kind) {
    auto* doc = dynamic_cast<CImageDocument*>(type->CreateNewDocument());
    EXPECT_TRUE(doc->InsertPage(0, Page(kind), 3, 200));
    doc->GoToPage(0);
    ui::MdiChild* child = type->CreateNewFrame(*frame, *doc);
    child->InitialUpdateFrame();
    frame->MDIActivate(*child);
    h.Pump();
    return *doc->MainViews().front();
  }
  // A point near the middle of a cell in the 16 by 16 grid, for pos from 0 to 255, counted row by
  // row inside a border of 1. Position 37 is column 5, row 2; with cells 10 wide, x is left + 1 +
  // 50 + 5 + 2.
  static POINT CellCentre(ui::Dialog& dlg, uint32_t grid, int pos) {
    const RECT f = dlg.ItemRect(grid);
    const int cx = (f.right - f.left - 2) / 16, cy = (f.bottom - f.top - 2) / 16;
    return POINT{f.left + 1 + (pos % 16) * cx + cx / 2 + 2, f.top + 1 + (pos / 16) * cy + cy / 2 + 2};
  }

  std::unique_ptr<TestFrame> frame;
  ui::DocumentType* type = nullptr;
  CSelectColorToolDialog* picker = nullptr;
  CSetColorToolDialog* setter = nullptr;
};

TEST_F(PaletteToolWindows, ThePickerFollowsAPalettePageAndTheSetterAColourPage) {
  CQUILLARNView& view = Open(2);
  ASSERT_TRUE(picker->IsWindowVisible());
  EXPECT_FALSE(setter->IsWindowVisible());
  EXPECT_EQ(picker->GetView(), &view);
  EXPECT_EQ(picker->m_nColors, 256);
  EXPECT_EQ(CPaletteGrid::ColorOf(picker->m_palette[10]), RGB(5, 245, 10));
  CPageInfo& page = view.GetDocument()->GetPage(0);
  // On a palette page the drawing colour is an index, so a click on cell 37 must store 37.
  h.Mouse(*picker, ui::WM_LBUTTONDOWN, CellCentre(*picker, palettetool::kGrid, 37), ui::MK_LBUTTON);
  EXPECT_EQ(page.m_nForeValue, 37);

  // The palette page's window stays open; activating the colour page is enough to swap the tools.
  CQUILLARNView& colour = Open(4);
  ASSERT_TRUE(setter->IsWindowVisible());
  EXPECT_FALSE(picker->IsWindowVisible());
  EXPECT_EQ(setter->GetView(), &colour);
  // Cell 8 of the basic colours is expected to be pure red. The page's stored value is compared
  // through the view's own conversion, since it need not equal the COLORREF.
  const RECT red = setter->BasicGrid().ColorRect(8);
  h.Mouse(*setter, ui::WM_LBUTTONDOWN, POINT{(red.left + red.right) / 2, (red.top + red.bottom) / 2}, ui::MK_LBUTTON);
  CPageInfo& colourPage = colour.GetDocument()->GetPage(0);
  EXPECT_EQ(colourPage.m_nForeValue, colour.ColorToPageValue(RGB(255, 0, 0)));

  // The close button hides the tool through the frame.
  setter->OnCommand(colortool::kClose, ui::BN_CLICKED);
  EXPECT_FALSE(setter->IsWindowVisible());
  EXPECT_FALSE(frame->m_bPaletteToolShown);
}

TEST_F(PaletteToolWindows, AClosedWindowLeavesNoViewInTheTools) {
  CQUILLARNView& view = Open(2);
  ASSERT_NE(picker->GetView(), nullptr);
  view.GetDocument()->SetModifiedFlag(FALSE);
  frame->CloseAllChildren();
  h.Pump();
  EXPECT_EQ(picker->GetView(), nullptr);
  EXPECT_EQ(setter->GetView(), nullptr);
  // No check follows: both calls pass if they get through with no view attached.
  picker->UpdateTransparencyControls();
  h.Mouse(*picker, ui::WM_LBUTTONDOWN, CellCentre(*picker, palettetool::kGrid, 1), ui::MK_LBUTTON);
}

TEST_F(PaletteToolWindows, TheSetterTakesAndGivesBackTheFramesCustomColoursAndSize) {
  // SetUp has already built a collapsed frame, so its windows are closed and the frame destroyed
  // before an expanded one is made; picker and setter dangle in between.
  TearDown();
  frame.reset();
  Make(true);
  EXPECT_TRUE(setter->m_bExpanded);
  EXPECT_TRUE(setter->IsItemVisible(setcolor::kField));
  EXPECT_EQ(setter->m_crCustomColors[3], RGB(1, 2, 3));
  // The next added colour goes to slot 5; slot 3 must keep what the frame loaded, since the whole
  // array is passed back.
  setter->m_nNextCustom = 5;
  setter->SetColor(RGB(9, 8, 7));
  setter->OnCommand(setcolor::kAddColor, ui::BN_CLICKED);
  EXPECT_EQ(frame->m_customColors[5], RGB(9, 8, 7)) << "the store takes all 16 at once";
  EXPECT_EQ(frame->m_customColors[3], RGB(1, 2, 3));
  // The setter was expanded, so this button folds it: full size turns false and the added colour
  // stays.
  setter->OnCommand(setcolor::kMakeColor, ui::BN_CLICKED);
  EXPECT_FALSE(frame->GetSetColorTool()->IsFullSize());
  EXPECT_EQ(frame->GetSetColorTool()->GetCustomColors()[5], RGB(9, 8, 7));
}

}  // namespace
}  // namespace kelda

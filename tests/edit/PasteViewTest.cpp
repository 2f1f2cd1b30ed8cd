// The paste on a shown main view: its mouse states and steps back, the screen after finishing
// against the burnt page, the reversible drag picture, and pasting into a new image document.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMdiSubWindow>
#include <memory>
#include <string>
#include <vector>

#include "app/ChildFrame.h"
#include "app/FrameOptions.h"
#include "app/ImageDocument.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEditArea.h"
#include "edit/VEditPaste.h"
#include "image/Dib.h"
#include "image/DibMono.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/test/Harness.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/PasteSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace kelda {
namespace {

class Host : public IViewHost {
 public:
  Host() { SetViewHost(this); }
  ~Host() override { SetViewHost(nullptr); }
  void SetPageNumberText(std::string_view) override {}
  std::string GetNextUntitledName() override { return "無題" + std::to_string(++untitled); }
  int untitled = 0;
};

class RefusingChild : public ui::MdiChild {
 public:
  bool OnCreateClient(ui::Document&) override { return false; }
};

// A page whose pixels all differ from their neighbours: 24 bits from x and y, 8 and 1 bits a pattern.
std::unique_ptr<img::CDib> Pattern(int bits, int w, int h, bool zeroWhite = false) {
  auto dib = rastertest::Page(bits, 0, w, h);
  if (zeroWhite) {
    // A 1-bit page whose value 0 is white.
    const RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    dib = std::make_unique<img::CDibMono>();
    EXPECT_EQ(dib->Create(w, h, palette, 0, 0, 0, 0, 0, 0), 1);
    std::vector<BYTE> row(size_t(dib->GetLineStride()), 0);
    for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
    dib->EndAccess(1);
  }
  std::vector<BYTE> rows(size_t(dib->GetLineStride()) * h, 0);
  for (int y = 0; y < h; ++y) {
    BYTE* row = rows.data() + size_t(h - 1 - y) * dib->GetLineStride();
    for (int x = 0; x < w; ++x) {
      if (bits == 24) row[3 * x] = BYTE(x * 5), row[3 * x + 1] = BYTE(y * 7), row[3 * x + 2] = BYTE(x + y);
      else if (bits == 8) row[x] = BYTE((x * 7 + y * 13) % 250 + 1);
      else if ((x + 2 * y) % 3 == 0) row[x / 8] |= BYTE(0x80 >> (x % 8));
    }
  }
  EXPECT_TRUE(dib->PutRect(RECT{0, 0, w, h}, rows.data(), nullptr, 0));
  return dib;
}

class PasteView : public ::testing::Test {
 protected:
  PasteView() { RegisterKeldaStrings(); }
  void SetUp() override {
    ASSERT_TRUE(frame.CreateFrame("kelda"));
    ui::SetMainFrame(&frame);
    frame.MainWindow()->resize(800, 600);
    frame.MainWindow()->show();
    type = &app.AddDocumentType(std::make_unique<ui::DocumentType>(
        [] { return std::make_unique<CImageDocument>(); }, [](ui::Document&) { return std::make_unique<CChildFrame>(); }));
  }
  void TearDown() override {
    for (const auto& d : type->Documents())
      if (auto* image = dynamic_cast<CImageDocument*>(d.get())) image->SetModifiedFlag(FALSE);
    frame.CloseAllChildren();
    ui::SetMainFrame(nullptr);
    GetFrameOptions() = FrameOptions{};
  }
  CQUILLARNView& Open(std::unique_ptr<img::CDib> page, int backValue) {
    auto* doc = dynamic_cast<CImageDocument*>(type->CreateNewDocument());
    EXPECT_NE(doc, nullptr);
    EXPECT_TRUE(doc->InsertPage(0, std::move(page), 17, 300));
    doc->GetPage(0).m_nBackValue = backValue;
    ui::MdiChild* child = type->CreateNewFrame(frame, *doc);
    EXPECT_NE(child, nullptr);
    child->InitialUpdateFrame();
    h.Pump();
    CQUILLARNView& view = *doc->MainViews().front();
    view.OnViewZoom1To1();
    h.Pump();
    view.UpdateWindow();
    return view;
  }
  // The clipboard paste of an ellipse or rectangle copied from `box` of the view's page.
  std::unique_ptr<CVEditPaste> Clipboard(CQUILLARNView& view, int shapeKind, RECT box) {
    auto paste = pastetest::CopiedPaste(view, shapeKind, box);
    EXPECT_NE(paste, nullptr);
    return paste;
  }
  static POINT Client(CQUILLARNView& view, int x, int y) { return view.ImageToClient(POINT{x, y}); }

  ui::test::Harness h;
  Host host;
  ui::Application app;
  ui::MdiFrame frame;
  ui::DocumentType* type = nullptr;
};

TEST_F(PasteView, MouseStatesStepsBackAndTheScreenEqualsTheBurnIn) {
  const struct {
    int bits, shapeKind, back;
    BOOL transparent;
    bool zeroWhite;
  } rows[] = {{24, 2, 0, FALSE, false}, {24, 2, 0, TRUE, false}, {24, 0, 0, FALSE, false}, {8, 2, 33, FALSE, false},
              {8, 2, 33, TRUE, false},  {1, 2, 0, FALSE, false},  {1, 2, 0, TRUE, false},   {1, 2, 1, TRUE, false},
              {1, 2, 0, FALSE, true},   {1, 2, 0, TRUE, true},    {1, 2, 1, TRUE, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.bits << " bits, shape " << r.shapeKind << " back " << r.back << " transparent "
                                    << r.transparent << " zero white " << r.zeroWhite);
    CQUILLARNView& view = Open(Pattern(r.bits, 120, 90, r.zeroWhite), r.back);
    CQUILLARNDoc& doc = *view.GetDocument();
    auto clipboard = Clipboard(view, r.shapeKind, RECT{10, 8, 50, 38});
    ASSERT_NE(clipboard, nullptr);
    std::unique_ptr<CVEditPaste> paste(clipboard->CloneForView(&view, r.transparent));
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->GetCursorId(), 4023);
    // The first press starts placing, moves follow, the release places; it never finishes.
    const POINT a = Client(view, 60, 40), b = Client(view, 62, 44);
    EXPECT_FALSE(paste->OnLButtonDown(0, a.x, a.y));
    EXPECT_TRUE(paste->IsStarted());
    EXPECT_FALSE(paste->HasShape());
    EXPECT_EQ(paste->GetCursorId(), 4025);
    EXPECT_FALSE(paste->OnMouseMove(1, b.x, b.y));
    EXPECT_FALSE(paste->OnLButtonUp(0, b.x, b.y));
    EXPECT_TRUE(paste->HasShape());
    EXPECT_FALSE(paste->IsDrawn());
    EXPECT_TRUE(doc.IsModified());
    RECT bound;
    paste->GetBoundingRect(&bound);
    EXPECT_EQ(bound.left, 62);
    EXPECT_EQ(bound.top, 44);
    // A drag picture drawn twice leaves the screen as it was.
    const auto before = viewtest::Bytes(view.BackingStore());
    paste->shape->SetMoving(TRUE);
    paste->DrawClip(view.GetEditDC(), nullptr, nullptr, 0);
    paste->DrawClip(view.GetEditDC(), nullptr, nullptr, 0);
    paste->shape->SetMoving(FALSE);
    EXPECT_EQ(viewtest::Bytes(view.BackingStore()), before);
    // A click outside finishes it; a right click opens it again, and it finishes once more.
    const POINT out = Client(view, 5, 5);
    EXPECT_TRUE(paste->OnLButtonDown(0, out.x, out.y));
    EXPECT_TRUE(paste->IsDrawn());
    EXPECT_EQ(paste->onImage, 1);
    EXPECT_EQ(paste->StepBack(), 1);
    EXPECT_TRUE(paste->HasShape());
    EXPECT_TRUE(paste->OnLButtonDown(0, out.x, out.y));
    // The screen at 1:1 over the clip shows the burnt page.
    auto burnt = view.GetCurrentDib()->Duplicate(nullptr);
    ASSERT_TRUE(paste->RenderImage(burnt.get(), nullptr));
    view.InvalidateRect(nullptr);
    view.UpdateWindow();
    // The screen of a finished paste is what its drawing puts over the page.
    paste->Draw(view.GetEditDC(), nullptr, &view, FALSE);
    int differ = 0;
    for (int y = bound.top; y < bound.bottom && y < 90; ++y)
      for (int x = bound.left; x < bound.right && x < 120; ++x) {
        const POINT c = Client(view, x, y);
        BYTE px[4] = {0, 0, 0, 0};
        ASSERT_TRUE(burnt->GetRect(RECT{x, y, x + 1, y + 1}, px, nullptr));
        COLORREF want;
        if (r.bits == 24) want = RGB(px[2], px[1], px[0]);
        else want = burnt->ValueToColor(r.bits == 1 ? px[0] >> 7 : px[0]);
        if (view.BackingStore().GetPixel(c.x, c.y) != want && !differ++)
          ADD_FAILURE() << x << "," << y << " " << std::hex << view.BackingStore().GetPixel(c.x, c.y) << " " << want;
      }
    EXPECT_EQ(differ, 0);
    // A paste still being placed is cancelled by a right click: the document is as it was read.
    doc.SetModifiedFlag(FALSE);
    std::unique_ptr<CVEditPaste> next(static_cast<CVEditPaste*>(paste->CreateNext(nullptr)));
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->IsStarted());
    EXPECT_FALSE(next->OnLButtonDown(0, a.x, a.y));
    doc.SetModifiedFlag(TRUE);
    EXPECT_EQ(next->StepBack(), -1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(view.IsCursorClipped());
  }
}

// The view's repaint over applied edits draws a placed paste where it lies on a centred page (it
// was drawn off by the page's offset in the window, as when undo re-opens a paste).
TEST_F(PasteView, TheRepaintOverAppliedEditsShowsAPlacedPasteInPlace) {
  CQUILLARNView& view = Open(Pattern(24, 120, 90), 0);
  CQUILLARNDoc& doc = *view.GetDocument();
  auto clipboard = Clipboard(view, 0, RECT{10, 8, 50, 38});
  ASSERT_NE(clipboard, nullptr);
  ASSERT_TRUE(doc.AddEdit(new apptest::FillRectEdit(RECT{0, 0, 4, 4}, 0)));
  ASSERT_TRUE(doc.CanUndo(0));
  std::unique_ptr<CVEditPaste> paste(clipboard->CloneForView(&view, FALSE));
  const POINT at = Client(view, 60, 40);
  paste->OnLButtonDown(0, at.x, at.y);
  paste->OnLButtonUp(0, at.x, at.y);
  ASSERT_TRUE(paste->HasShape());
  view.SetCurrentEdit(std::move(paste), 3);
  view.InvalidateRect(nullptr);
  view.UpdateWindow();
  // Page pixel (15, 13) shows at (65, 45), where the clip's corner (60, 40) put it.
  const POINT c = Client(view, 65, 45);
  EXPECT_EQ(view.BackingStore().GetPixel(c.x, c.y), RGB(15 + 13, 13 * 7, 15 * 5));
  view.DeleteCurrentEdit();
}

// A transparent paste finished out of view after the background colour changed: its outside is
// the new key all the same, so the burn-in leaves the page's pixels around the ellipse.
TEST_F(PasteView, ATransparentClipFinishedOutOfViewAfterABackgroundChangeKeepsThePageOutside) {
  CQUILLARNView& view = Open(Pattern(24, 1200, 900), 0);
  CQUILLARNDoc& doc = *view.GetDocument();
  auto clipboard = Clipboard(view, 2, RECT{10, 8, 50, 38});
  ASSERT_NE(clipboard, nullptr);
  std::unique_ptr<CVEditPaste> paste(clipboard->CloneForView(&view, TRUE));
  ASSERT_NE(paste, nullptr);
  paste->PlaceClipAt(1100, 850);
  paste->shape->SetComplete(TRUE);
  const POINT corner = Client(view, 1100, 850);
  ASSERT_FALSE(view.GetClientRect().right > corner.x && view.GetClientRect().bottom > corner.y);
  doc.SetBackgroundValue(0x102030);
  ASSERT_TRUE(paste->Finish());
  auto page = view.GetCurrentDib()->Duplicate(nullptr);
  auto burnt = view.GetCurrentDib()->Duplicate(nullptr);
  ASSERT_TRUE(paste->RenderImage(burnt.get(), nullptr));
  for (const POINT p : {POINT{1100, 850}, POINT{1139, 850}, POINT{1100, 879}, POINT{1139, 879}}) {
    BYTE want[4] = {}, got[4] = {};
    ASSERT_TRUE(page->GetRect(RECT{p.x, p.y, p.x + 1, p.y + 1}, want, nullptr));
    ASSERT_TRUE(burnt->GetRect(RECT{p.x, p.y, p.x + 1, p.y + 1}, got, nullptr));
    EXPECT_EQ(std::vector<BYTE>(got, got + 3), std::vector<BYTE>(want, want + 3)) << p.x << "," << p.y;
  }
}

TEST_F(PasteView, AClipPlacedOffThePageAndRapidView) {
  CQUILLARNView& view = Open(Pattern(24, 60, 40), 0);
  auto clipboard = Clipboard(view, 0, RECT{0, 0, 20, 20});
  std::unique_ptr<CVEditPaste> paste(clipboard->CloneForView(&view, FALSE));
  paste->PlaceClipAt(200, 200);
  paste->shape->SetComplete(TRUE);
  EXPECT_TRUE(paste->Finish());
  EXPECT_EQ(paste->onImage, 0);
  GetFrameOptions().rapidView = 1;
  CQUILLARNView& rapid = Open(Pattern(24, 60, 40), 0);
  std::unique_ptr<CVEditPaste> outline(clipboard->CloneForView(&rapid, FALSE));
  EXPECT_EQ(outline->livePreview, 0);
  EXPECT_EQ(paste->livePreview, 1);
}

TEST_F(PasteView, PastingIntoANewImage) {
  CQUILLARNView& view = Open(Pattern(24, 60, 40), 0);
  auto clipboard = Clipboard(view, 2, RECT{5, 5, 35, 25});
  ASSERT_NE(clipboard, nullptr);
  const size_t before = type->Documents().size();
  GetFrameOptions().viewMaximize = 1;
  ASSERT_TRUE(clipboard->PasteToNewDocument());
  ASSERT_EQ(type->Documents().size(), before + 1);
  auto* made = dynamic_cast<CImageDocument*>(type->Documents().back().get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetPageCount(), 1);
  EXPECT_EQ(made->CQUILLARNDoc::GetTitle(), "無題1");
  EXPECT_EQ(made->ui::Document::GetTitle(), "無題1");
  EXPECT_EQ(made->GetPage(0).m_nResolution, 300);
  EXPECT_EQ(made->GetPage(0).m_nFileType, 17);
  EXPECT_TRUE(made->m_bUnsavedChange);
  EXPECT_EQ(rastertest::Bytes(*made->GetPage(0).m_pDib), rastertest::Bytes(*clipboard->clip));
  ui::MdiChild* active = frame.MDIGetActive();
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(active->SubWindow()->isMaximized());
  // No frame: no document either, and the failure is reported.
  ui::DocumentType& refusing = app.AddDocumentType(std::make_unique<ui::DocumentType>(
      [] { return std::make_unique<CImageDocument>(); }, [](ui::Document&) { return std::make_unique<RefusingChild>(); }));
  auto other = Clipboard(view, 0, RECT{0, 0, 10, 10});
  other->SetDocumentType(&refusing);
  EXPECT_FALSE(other->PasteToNewDocument());
  EXPECT_TRUE(refusing.Documents().empty());
}

}  // namespace
}  // namespace kelda

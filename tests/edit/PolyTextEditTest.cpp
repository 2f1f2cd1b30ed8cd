// The text along a line on a real view in the window harness: the polyline drawn click by click,
// the settings after its double click (Cancel leaves nothing, OK shows the guide along the whole
// line, the runs drawn by the view), a vertex dragged (the runs dropped,
// laid out again on release), the finish and the two steps back, and the burn.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/CommandIds.h"
#include "app/QUILLARNView.h"
#include "edit/VEditPolyText.h"
#include "edit/tools/VEditToolLine.h"
#include "edit/tools/VEditToolText.h"
#include "image/Dib24Bpp.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using kelda::CVEditPolyText;

std::unique_ptr<img::CDib> Colour(int w, int h, BYTE fill) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  EXPECT_EQ(dib->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), fill);
  for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

class PolyTextEdit : public viewtest::ViewFixture {
 protected:
  ~PolyTextEdit() override { kelda::SetTextSettingsDialog(nullptr); }
  POINT Client(int x, int y) const { return view->ImageToClient(POINT{x, y}); }
  void Open(BYTE fill = 255) {
    AddPage(Colour(300, 200, fill));
    Show(kW, kH);
    view->SetZoom(nullptr, 1.0);
    view->SetLineWidth(3);
    kelda::SetTextSettingsDialog([this](kelda::TextSettings* s, BOOL alongLine) {
      ++asked;
      EXPECT_TRUE(alongLine);
      s->text = "Test";
      s->faceName = "DejaVu Sans";
      s->height = 5;
      s->underline = TRUE;
      s->arrange = arrange;
      s->place = 2;
      s->baseFill = baseFill;
      if (baseFill) s->underline = FALSE;
      return answer;
    });
  }
  // A polyline through a, b, c ended by a double click on c.
  void Draw(CVEditPolyText& edit, POINT a, POINT b, POINT c) {
    edit.OnLButtonDown(0, a.x, a.y);
    edit.OnMouseMove(0, b.x, b.y);
    edit.OnLButtonDown(ui::MK_LBUTTON, b.x, b.y);
    edit.OnMouseMove(0, c.x, c.y);
    edit.OnLButtonDown(ui::MK_LBUTTON, c.x, c.y);
    edit.OnLButtonDblClk(ui::MK_LBUTTON, c.x, c.y);
  }
  // The same through the view's mouse, with the view's tool.
  void DrawOnTheView(POINT a, POINT b, POINT c) {
    for (POINT p : {a, b, c}) {
      h.Mouse(*view, ui::WM_MOUSEMOVE, p);
      h.Mouse(*view, ui::WM_LBUTTONDOWN, p, ui::MK_LBUTTON);
      h.Mouse(*view, ui::WM_LBUTTONUP, p);
    }
    h.Mouse(*view, ui::WM_LBUTTONDBLCLK, c, ui::MK_LBUTTON);
  }
  apptest::ScriptedPrompter prompter;
  int asked = 0;
  BOOL answer = FALSE;
  int arrange = 0;
  BOOL baseFill = FALSE;
};

TEST_F(PolyTextEdit, CancelOnTheViewLeavesTheToolAndNothingBehind) {
  // Through the view's mouse: the polyline's double click asks for the settings; Cancel leaves no
  // operation, and the double click that finds nothing started switches the tool off.
  Open();
  view->OnCmdMsg(kelda::ID_EDIT_TEXT_ON_LINE, ui::kCommand);
  ASSERT_EQ(view->GetEditKind(), 11);
  const POINT a = Client(20, 120), b = Client(150, 120), c = Client(250, 60);
  DrawOnTheView(a, b, c);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view->GetEditKind(), 0);
  EXPECT_EQ(view->GetCurrentEdit(), nullptr);
  EXPECT_EQ(doc.GetPage(0).m_undo.GetCount(), 0);
}

TEST_F(PolyTextEdit, AfterTheSettingsTheRunsAndTheWholeGuideShow) {
  // Centred text on a base: the line's start lies beside the bases, where the guide must show.
  Open(200);
  answer = TRUE, arrange = 3, baseFill = TRUE;
  view->OnCmdMsg(kelda::ID_EDIT_TEXT_ON_LINE, ui::kCommand);
  const POINT a = Client(20, 120), b = Client(150, 120), c = Client(250, 60);
  DrawOnTheView(a, b, c);
  ASSERT_EQ(asked, 1);
  auto* edit = dynamic_cast<CVEditPolyText*>(view->GetCurrentEdit());
  ASSERT_NE(edit, nullptr);
  ASSERT_FALSE(edit->Runs().empty());
  RECT first = edit->Runs().front()->GetBoundRect();
  ASSERT_GT(first.left, 40);  // the text starts well inside the line
  const plat::CBitmap& store = view->BackingStore();
  auto marked = [&](int x) {
    for (int y = Client(x, 118).y; y <= Client(x, 122).y; ++y)
      if (store.GetPixel(Client(x, 0).x, y) != RGB(200, 200, 200)) return true;
    return false;
  };
  for (int x : {25, 30, 35}) EXPECT_TRUE(marked(x)) << x;
  // And the repaint drew the runs where they lie: ink on their base in the first one's box.
  const POINT lt = Client(first.left, first.top), rb = Client(first.right, first.bottom);
  int ink = 0, base = 0;
  for (int y = std::max(LONG{0}, lt.y); y < std::min(LONG(store.Height()), rb.y); ++y)
    for (int x = std::max(LONG{0}, lt.x); x < std::min(LONG(store.Width()), rb.x); ++x) {
      const COLORREF p = store.GetPixel(x, y);
      ink += p == RGB(0, 0, 0);
      base += p == RGB(255, 255, 255);
    }
  EXPECT_GT(ink, 20);
  EXPECT_GT(base, ink);
}

TEST_F(PolyTextEdit, CancelDragFinishAndStepsBack) {
  Open();
  std::unique_ptr<kelda::CVEdit> made(view->CreateEdit(11));
  auto* edit = dynamic_cast<CVEditPolyText*>(made.get());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(asked, 0);  // no settings before the polyline
  const POINT a = Client(20, 120), b = Client(150, 120), c = Client(250, 60);
  Draw(*edit, a, b, c);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(edit->IsStarted());  // Cancel: nothing of it is left
  EXPECT_TRUE(edit->Runs().empty());
  answer = TRUE;
  made.reset(view->CreateEdit(11));
  edit = dynamic_cast<CVEditPolyText*>(made.get());
  ASSERT_NE(edit, nullptr);
  Draw(*edit, a, b, c);
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(edit->HasShape());
  ASSERT_FALSE(edit->Runs().empty());
  EXPECT_EQ(edit->shape->GetPenWidth(), 3);
  // A vertex dragged: no runs while it moves, laid out again on release.
  edit->OnMouseMove(0, b.x, b.y);
  EXPECT_FALSE(edit->OnLButtonDown(ui::MK_LBUTTON, b.x, b.y));
  EXPECT_TRUE(edit->Runs().empty());
  const POINT b2 = Client(150, 150);
  edit->OnMouseMove(ui::MK_LBUTTON, b2.x, b2.y);
  edit->OnLButtonUp(0, b2.x, b2.y);
  ASSERT_FALSE(edit->Runs().empty());
  // A click beside it finishes; Escape opens the polyline (1), then the settings again (2).
  const POINT off = Client(280, 190);
  EXPECT_TRUE(edit->OnLButtonDown(ui::MK_LBUTTON, off.x, off.y));
  EXPECT_TRUE(edit->IsDrawn());
  EXPECT_EQ(edit->onImage, 1);
  EXPECT_EQ(edit->StepBack(), 1);
  EXPECT_TRUE(edit->HasShape());
  EXPECT_EQ(edit->StepBack(), 2);
  EXPECT_EQ(asked, 3);
  ASSERT_FALSE(edit->Runs().empty());
  // Burnt: the underline on the polyline at the line width, the text above it.
  ASSERT_TRUE(edit->Finish());
  auto page = doc.GetPage(0).m_pDib->Duplicate(nullptr);
  ASSERT_TRUE(edit->RenderImage(page.get(), nullptr));
  BYTE px[4] = {};
  // The first segment now runs from (20, 120) to (150, 150): at x 85 it is at y 135.
  ASSERT_TRUE(page->GetRect(RECT{85, 135, 86, 136}, px, nullptr));
  EXPECT_LT(px[0], 100);  // on the underline
  ASSERT_TRUE(page->GetRect(RECT{85, 141, 86, 142}, px, nullptr));
  EXPECT_EQ(px[0], 255);  // below it, past the pen
  int ink = 0;
  for (int y = 80; y < 118; ++y)
    for (int x = 20; x < 140; ++x) {
      ASSERT_TRUE(page->GetRect(RECT{x, y, x + 1, y + 1}, px, nullptr));
      ink += px[0] < 100;
    }
  EXPECT_GT(ink, 30);
  made.reset();
}

}  // namespace

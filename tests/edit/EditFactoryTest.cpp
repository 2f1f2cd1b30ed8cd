// The main view's operation factory and its queries, the line operation's clicks and steps back,
// and the colour picker, on a real view in the window harness.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/CommandIds.h"
#include "app/QUILLARNView.h"
#include "edit/VEditBrush.h"
#include "edit/VEditLine.h"
#include "edit/tools/VEditToolLine.h"
#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/DibMono.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"

namespace {

using kelda::CVEdit;
using namespace kelda;  // the command ids

std::unique_ptr<img::CDib> Colour(int w, int h) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  EXPECT_EQ(dib->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 200);
  for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

std::unique_ptr<img::CDib> Bilevel(int w, int h) {
  auto dib = std::make_unique<img::CDibMono>();
  std::vector<RGBQUAD> palette{{0, 0, 0, 0}, {255, 255, 255, 0}};
  EXPECT_EQ(dib->Create(w, h, palette.data(), 0, 0, 0, 0, 0, 0), 1);
  std::vector<BYTE> row(size_t(dib->GetLineStride()), 0xFF);
  for (int y = 0; y < h; ++y) EXPECT_EQ(dib->WriteLines(row.data(), 1), 1);
  dib->EndAccess(1);
  return dib;
}

class EditFactory : public viewtest::ViewFixture {
 protected:
  POINT Client(int x, int y) const { return view->ImageToClient(POINT{x, y}); }
  // The image point a client point lands on.
  POINT Image(POINT client) const { return view->ClientToImage(client.x, client.y); }
  apptest::ScriptedPrompter prompter;
};

TEST_F(EditFactory, KindsMakeTheirOperationsWithTheViewsSettings) {
  AddPage(Colour(120, 90));
  Show(kW, kH);
  // No operation: the colour is the foreground's, every other query no.
  EXPECT_TRUE(view->EditUsesForeground());
  EXPECT_FALSE(view->IsEditShapeMoving());
  EXPECT_FALSE(view->CanUndoEditShape());
  EXPECT_FALSE(view->CanRedoEditShape());
  EXPECT_FALSE(view->HasEditFlag(0xFFF));
  for (int kind : {3, 8, 0, 16}) {
    EXPECT_EQ(view->CreateEdit(kind), nullptr) << kind;
    EXPECT_EQ(view->GetEditKind(), kind);
  }
  view->SetTransparentMode(TRUE, 2);
  view->SetTransparencyValue(30);
  const struct {
    int kind;
    bool brushLike, line, rubout, picker;
    int capabilities;
  } table[] = {{5, true, false, true, false, 0x010},
               {6, true, false, false, false, 0x030},
               {7, true, true, false, false, 0x030},
               {14, false, false, false, true, 0}};
  for (const auto& t : table) {
    std::unique_ptr<CVEdit> edit(view->CreateEdit(t.kind));
    ASSERT_NE(edit, nullptr) << t.kind;
    EXPECT_EQ(view->GetEditKind(), t.kind);
    EXPECT_EQ(edit->editKind, t.kind);
    EXPECT_NE(edit->shape, nullptr);
    EXPECT_EQ(dynamic_cast<kelda::CVEditBrush*>(edit.get()) != nullptr, t.brushLike) << t.kind;
    EXPECT_EQ(dynamic_cast<kelda::CVEditLine*>(edit.get()) != nullptr, t.line) << t.kind;
    EXPECT_EQ(dynamic_cast<kelda::CVEditRubout*>(edit.get()) != nullptr, t.rubout) << t.kind;
    EXPECT_EQ(dynamic_cast<kelda::CVEditSelectColor*>(edit.get()) != nullptr, t.picker) << t.kind;
    EXPECT_EQ(edit->capabilities, t.capabilities) << t.kind;
    // Translucency reaches the brush; the line keeps the base rule and stays opaque.
    EXPECT_EQ(edit->IsTransparent() != FALSE, t.kind == 6) << t.kind;
    if (t.kind == 6) {
      EXPECT_EQ(edit->transparencyValue, 30);
    }
  }
}

TEST_F(EditFactory, TheTransparencySwitchIsOffOnABilevelPage) {
  AddPage(Bilevel(64, 48));
  Show(kW, kH);
  view->SetTransparentMode(TRUE, 1);
  std::unique_ptr<CVEdit> edit(view->CreateEdit(6));
  EXPECT_EQ(view->GetTransparentOn(), FALSE);
  EXPECT_FALSE(edit->IsTransparent());
  EXPECT_EQ(edit->capabilities, 0x010);
}

TEST_F(EditFactory, TheLineClicksFollowsTheMouseAndStepsBack) {
  AddPage(Colour(120, 90));
  Show(kW, kH);
  view->SetLineWidth(3);
  std::unique_ptr<CVEdit> edit(view->CreateEdit(7));
  ASSERT_NE(edit, nullptr);
  POINT start{5, 5};
  edit->GetStartPoint(&start);
  EXPECT_EQ(start.x, 0);
  const POINT a = Client(10, 20), b = Client(60, 20), c = Client(60, 50);
  EXPECT_FALSE(edit->OnLButtonDown(0, a.x, a.y));
  EXPECT_EQ(edit->shape->GetPenWidth(), 3);
  edit->GetStartPoint(&start);
  EXPECT_EQ(start.x, Image(a).x);
  // No button down: the rubber band follows all the same.
  edit->OnMouseMove(0, b.x, b.y);
  ASSERT_GE(edit->shape->GetPoints().size(), 2u);
  EXPECT_EQ(edit->shape->GetPoints()[1].x, Image(b).x);
  // Escape in the first rubber band drops it.
  EXPECT_EQ(edit->StepBack(), 1);
  EXPECT_FALSE(edit->IsStarted());
  // Again: click, move, click completes; Escape puts the end back on the rubber band (2).
  EXPECT_FALSE(edit->OnLButtonDown(0, a.x, a.y));
  edit->OnMouseMove(0, b.x, b.y);
  EXPECT_FALSE(edit->OnLButtonDown(0, b.x, b.y));
  EXPECT_TRUE(edit->HasShape());
  edit->GetStartPoint(&start);
  EXPECT_EQ(start.x, Image(b).x);
  EXPECT_TRUE(doc.kelda::CQUILLARNDoc::IsModified());
  EXPECT_EQ(edit->StepBack(), 2);
  EXPECT_TRUE(edit->shape->IsDrawing());
  // Completed again, then a click beside it finishes the line for committing.
  edit->OnMouseMove(0, b.x, b.y);
  EXPECT_FALSE(edit->OnLButtonDown(0, b.x, b.y));
  ASSERT_TRUE(edit->HasShape());
  EXPECT_TRUE(edit->OnLButtonDown(0, c.x, c.y));
  EXPECT_TRUE(edit->IsDrawn());
  // A drawn line opens again (1).
  EXPECT_EQ(edit->StepBack(), 1);
  EXPECT_TRUE(edit->HasShape());
  EXPECT_FALSE(edit->IsDrawn());
  // The line never goes translucent.
  edit->SetTransparent(TRUE, 2);
  EXPECT_FALSE(edit->IsTransparent());
  EXPECT_EQ(edit->fillMode, 1);
}

TEST_F(EditFactory, TheLineBurnsAsItsStroke) {
  AddPage(Colour(120, 90));
  Show(kW, kH);
  view->SetLineWidth(1);
  std::unique_ptr<CVEdit> edit(view->CreateEdit(7));
  edit->SetForegroundValue(0);
  const POINT a = Client(10, 20), b = Client(60, 20), c = Client(100, 80);
  edit->OnLButtonDown(0, a.x, a.y);
  edit->OnMouseMove(0, b.x, b.y);
  edit->OnLButtonDown(0, b.x, b.y);
  ASSERT_TRUE(edit->OnLButtonDown(0, c.x, c.y));
  auto burnt = doc.GetPage(0).m_pDib->Duplicate(nullptr);
  ASSERT_TRUE(edit->RenderImage(burnt.get(), nullptr));
  const POINT from = Image(a), to = Image(b);
  ASSERT_EQ(from.y, to.y);
  for (int x = 0; x < 120; ++x) {
    BYTE px[4] = {};
    ASSERT_TRUE(burnt->GetRect(RECT{x, from.y, x + 1, from.y + 1}, px, nullptr));
    EXPECT_EQ(px[0], x >= from.x && x <= to.x ? 0 : 200) << x;
  }
}

TEST_F(EditFactory, ThePickerTakesThePixelWithThePendingEdits) {
  AddPage(viewtest::GreyImage(120, 90, [](int, int) { return 200; }));
  Show(kW, kH);
  ASSERT_TRUE(doc.AddEdit(new apptest::FillRectEdit(RECT{20, 20, 40, 40}, 77)));
  std::unique_ptr<CVEdit> edit(view->CreateEdit(14));
  ASSERT_NE(edit, nullptr);
  const POINT in = Client(30, 30);
  EXPECT_FALSE(edit->OnLButtonDown(0, in.x, in.y));
  EXPECT_EQ(doc.GetPage(0).m_nForeValue, 77);
  const POINT plain = Client(5, 5);
  edit->OnLButtonDown(0, plain.x, plain.y);
  EXPECT_EQ(doc.GetPage(0).m_nForeValue, 200);
  // Off the page: nothing changes.
  const POINT off = Client(200, 200);
  edit->OnLButtonDown(0, off.x, off.y);
  EXPECT_EQ(doc.GetPage(0).m_nForeValue, 200);
  // It paints nothing, and never asks to be committed.
  auto copy = doc.GetPage(0).m_pDib->Duplicate(nullptr);
  EXPECT_FALSE(edit->RenderImage(copy.get(), nullptr));
  std::vector<BYTE> strip(size_t(copy->GetLineStride()) * 4, 9);
  EXPECT_FALSE(edit->RenderStrip(strip.data(), copy.get(), RECT{0, 0, 120, 4}));
  EXPECT_EQ(strip, std::vector<BYTE>(strip.size(), 9));
  EXPECT_FALSE(edit->IsDrawn());
  std::unique_ptr<CVEdit> next(edit->CreateNext(nullptr));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->shape, nullptr);
}

TEST_F(EditFactory, ToolCommandsSwitchAndCommitAStrokeInItsPresentForm) {
  AddPage(Colour(120, 90));
  Show(kW, kH);
  // A shape button with no operation only stores the type.
  view->OnShapeCommand(ID_EDIT_SHAPE_2);
  EXPECT_EQ(view->GetShapeType(), 3);
  EXPECT_FALSE(view->HasCurrentEdit());
  view->OnEditBrush();
  ASSERT_TRUE(view->HasCurrentEdit());
  EXPECT_EQ(view->GetEditKind(), 6);
  ui::CommandState state(ID_EDIT_CORRECT);
  view->OnUpdateEditTool(state);
  // The same command again: nothing drawn, nothing committed, the tool off.
  view->OnEditBrush();
  EXPECT_FALSE(view->HasCurrentEdit());
  EXPECT_EQ(view->GetEditKind(), 0);
  EXPECT_EQ(doc.GetPage(0).m_undo.GetCount(), 0);
  // Chosen again during a stroke: the stroke so far is committed and the brush switched off.
  view->OnEditBrush();
  CVEdit* stroke = view->GetCurrentEdit();
  const POINT a = Client(10, 10), b = Client(40, 30);
  stroke->OnLButtonDown(0, a.x, a.y);
  stroke->OnMouseMove(1, b.x, b.y);
  ASSERT_TRUE(stroke->IsStarted());
  view->OnEditBrush();
  EXPECT_FALSE(view->HasCurrentEdit());
  EXPECT_EQ(view->GetEditKind(), 0);
  ASSERT_EQ(doc.GetPage(0).m_undo.GetCount(), 1);
  EXPECT_EQ(doc.GetEditAt(0, 0), stroke);
  // Another tool arms its own kind; the line takes the transparency state back (opaque).
  view->SetTransparentMode(TRUE, 2);
  view->OnEditLine();
  EXPECT_EQ(view->GetEditKind(), 7);
  EXPECT_FALSE(view->GetTransparentOn());
  ui::CommandState line(ID_EDIT_LINE), brush(ID_EDIT_CORRECT);
  view->OnUpdateEditTool(line);
  view->OnUpdateEditTool(brush);
  EXPECT_EQ(line.enabled_, std::optional<bool>(true));
  EXPECT_EQ(line.check_, std::optional<int>(1));
  EXPECT_EQ(brush.check_, std::optional<int>(0));
  ui::CommandState width(32910);
  view->OnUpdateEditWidthBar(width);
  EXPECT_EQ(width.enabled_, std::optional<bool>(true));
  view->OnEditPickColor();
  view->OnUpdateEditWidthBar(width);
  EXPECT_EQ(width.enabled_, std::optional<bool>(false));
}

// An operation re-opened from the page's list is current and still the list's: each way of
// throwing it away takes it out of the list (or back into its place), never deletes it twice.
TEST_F(EditFactory, AReopenedOperationLeavesTheListConsistent) {
  AddPage(Colour(120, 90));
  Show(kW, kH);
  auto& list = doc.GetPage(0).m_undo;
  auto reopen = [&](bool complete) {
    view->OnEditLine();
    CVEdit* edit = view->GetCurrentEdit();
    const POINT a = Client(10, 10), b = Client(50, 10);
    edit->OnLButtonDown(0, a.x, a.y);
    edit->OnMouseMove(0, b.x, b.y);
    edit->OnLButtonDown(0, b.x, b.y);
    view->OnEditConfirm();  // committed into the list
    EXPECT_EQ(list.GetAt(list.m_nPos), edit);
    doc.UndoEdit();
    // Re-opened: current again, still held by the list.
    view->SetCurrentEdit(std::unique_ptr<CVEdit>(edit), 7);
    edit->shape->SetComplete(complete ? TRUE : FALSE);
    edit->shape->SetDrawn(complete ? FALSE : TRUE);
    return edit;
  };
  reopen(false);
  view->DeleteCurrentEdit();
  EXPECT_EQ(list.GetCount(), 0);
  reopen(true);
  view->EndCurrentEdit();  // complete: finished and back in its place
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.m_nPos, 0);
  list.DeleteAll();
  list.m_nPos = -1;
  reopen(false);
  view->OnShapeCommand(ID_EDIT_SHAPE_RECT);  // not started: thrown away, the same tool armed
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(view->GetEditKind(), 7);
  EXPECT_TRUE(view->HasCurrentEdit());
  view->DeleteCurrentEdit();
}

}  // namespace

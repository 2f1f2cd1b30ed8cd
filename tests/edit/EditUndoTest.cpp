// The main view's undo and redo on both levels (the open shape's own history and the page's list),
// the held-back operation, and the image clipboard commands, on a real view in the window harness.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandIds.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/VEditTool.h"
#include "frame/PageClipboard.h"
#include "image/Dib.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ViewTestSupport.h"
#include "tests/edit/RasterTestSupport.h"

namespace {

using kelda::CVEdit;
using namespace kelda;  // the command ids

// The frame side: the image clipboard and the minimised state.
class ClipboardHost : public viewtest::RecordingHost {
 public:
  kelda::CEditClipboard* GetEditClipboard() override { return &clipboard; }
  bool IsMainWindowIconic() const override { return iconic; }
  kelda::CEditClipboard clipboard;
  bool iconic = false;
};

// A paste operation with a clip of `bits` bits. A clipboard one clones for a view, a direct paste
// never does; pasting into a new image fails unless told otherwise.
class PasteDouble : public viewtest::StubEdit {
 public:
  PasteDouble(int bits, bool clones, kelda::CQUILLARNView* v) : StubEdit(v), bits_(bits), clones_(clones) {
    shape = new kelda::CVEditTool;
    failureMessageId = 1152;
    ++live;
  }
  ~PasteDouble() override { --live; }
  int GetClipBitCount() const override { return bits_; }
  CVEdit* CloneForView(kelda::CQUILLARNView* v, BOOL transparent) override {
    if (!clones_) return nullptr;
    auto* clone = new PasteDouble(bits_, true, v);
    clone->transparentClone = transparent;
    return clone;
  }
  BOOL PasteToNewDocument() override {
    ++newDocuments;
    return newDocumentWorks;
  }
  BOOL transparentClone = FALSE;
  static inline int live = 0;
  static inline int newDocuments = 0;
  static inline bool newDocumentWorks = false;

 private:
  int bits_;
  bool clones_;
};

// A complete cut, copy or select area over `bound`: its paste carries the area's image (a direct
// paste that keeps its view for a select area), or none as when the paste cannot take its source.
class AreaDouble : public viewtest::StubEdit {
 public:
  AreaDouble(kelda::CQUILLARNView* v, RECT bound, bool direct, bool pastes) : StubEdit(v), direct_(direct), pastes_(pastes) {
    shape = new kelda::CVEditTool;
    shape->SetBoundRect(bound);
    shape->SetComplete(TRUE);
    copiesToClipboard = 1;
    onImage = 1;
    progressTextId = 1518;
  }
  CVEdit* CreatePaste(img::CDib* area) override {
    std::unique_ptr<img::CDib> image(area);
    areaBytes = rastertest::Bytes(*image);
    areaSize = SIZE{image->GetWidth(), image->GetHeight()};
    if (!pastes_) return nullptr;
    return new PasteDouble(image->GetBitCount(), !direct_, direct_ ? view : nullptr);
  }
  std::vector<BYTE> areaBytes;
  SIZE areaSize{0, 0};

 private:
  bool direct_, pastes_;
};

class EditUndo : public viewtest::ViewFixture {
 protected:
  void TearDown() override { view.reset(); }
  POINT Client(int x, int y) const { return view->ImageToClient(POINT{x, y}); }
  std::vector<BYTE> Burnt() {
    auto page = doc.RenderEditedImage(0, nullptr, nullptr);
    return page ? rastertest::Bytes(*page) : std::vector<BYTE>{};
  }
  int Position() const { return doc.GetPage(doc.GetCurrentPage()).m_undo.m_nPos; }
  int Count() const { return doc.GetPage(doc.GetCurrentPage()).m_undo.GetCount(); }
  // Rows of an area image come bottom row first.
  static BYTE At(const std::vector<BYTE>& bytes, SIZE size, POINT p) {
    const size_t stride = size_t(size.cx + 3) / 4 * 4;
    return bytes.at(size_t(size.cy - 1 - p.y) * stride + size_t(p.x));
  }
  // One operation of `kind` drawn with the mouse from image point a to b, then confirmed (35012).
  void Draw(int kind, POINT a, POINT b) {
    view->SwitchEditTool(kind);
    CVEdit* edit = view->GetCurrentEdit();
    ASSERT_NE(edit, nullptr) << kind;
    const POINT ca = Client(a.x, a.y), cb = Client(b.x, b.y);
    edit->OnLButtonDown(0, ca.x, ca.y);
    edit->OnMouseMove(1, cb.x, cb.y);
    // A stroke is confirmed as it stands; a figure is completed by a second click.
    if (kind != 5 && kind != 6) {
      edit->OnLButtonDown(0, cb.x, cb.y);
      edit->OnLButtonUp(0, cb.x, cb.y);
    }
    ASSERT_TRUE(edit->IsStarted()) << kind;
    view->OnEditConfirm();
  }
  void Undo(int presses = 1) {
    for (int i = 0; i < presses; ++i) view->OnEditUndo();
  }
  bool Enabled(uint32_t id) {
    ui::CommandState state(id);
    EXPECT_TRUE(view->OnUpdateCmd(state));
    return state.enabled_.value_or(false);
  }
  ClipboardHost frame;
  apptest::ScriptedPrompter prompter;
};

// Each landed kind: three operations, undone one by one to the page as loaded and redone again,
// burn at every position to what was burnt when that many were applied.
TEST_F(EditUndo, EveryKindUndoesAndRedoesToTheSameBytes) {
  const struct {
    int kind;
    bool reopens;  // undo opens it for editing again
  } kinds[] = {{6, false}, {5, false}, {7, true}, {13, true}, {9, true}, {1, true}};
  for (int bits : {1, 24}) {
    for (const auto& k : kinds) {
      SCOPED_TRACE(testing::Message() << bits << "-bit, kind " << k.kind);
      view.reset();
      while (doc.GetPageCount() > 0) doc.DeletePage(0);
      AddPage(rastertest::Page(bits, bits == 1 ? 0xAA : 200, 120, 90));
      Show(kW, kH);
      doc.SetForegroundValue(0);
      doc.SetBackgroundValue(bits == 1 ? 1 : 0x102030);
      view->SetLineWidth(3);
      std::vector<std::vector<BYTE>> burnt{Burnt()};
      for (int i = 0; i < 3; ++i) {
        Draw(k.kind, POINT{10 + 30 * i, 10 + 5 * i}, POINT{30 + 30 * i, 40 + 5 * i});
        ASSERT_EQ(Count(), i + 1);
        burnt.push_back(Burnt());
        EXPECT_NE(burnt[i + 1], burnt[i]);
      }
      for (int expected = 1; expected >= -1; --expected) {
        for (int press = 0; press < 8 && Position() > expected; ++press) view->OnEditUndo();
        ASSERT_EQ(Position(), expected);
        EXPECT_EQ(Burnt(), burnt[size_t(expected + 1)]);
        // A re-opened operation is current and still the list's; a stroke only moved the position.
        EXPECT_EQ(view->GetCurrentEdit() == doc.GetEditAt(0, expected + 1), k.reopens);
        EXPECT_EQ(Count(), 3);
      }
      for (int expected = 0; expected <= 2; ++expected) {
        view->OnEditRedo();
        ASSERT_EQ(Position(), expected);
        EXPECT_EQ(Burnt(), burnt[size_t(expected + 1)]);
        // The tool is armed again for the next operation of the kind.
        EXPECT_EQ(view->GetEditKind(), k.kind);
        ASSERT_TRUE(view->HasCurrentEdit());
        EXPECT_FALSE(view->GetCurrentEdit()->committed);
      }
      EXPECT_EQ(Count(), 3);
    }
  }
}

TEST_F(EditUndo, AReopenedOperationFollowsThePageAndIsNotAddedTwice) {
  for (int bits : {1, 24}) {
    SCOPED_TRACE(bits);
    view.reset();
    while (doc.GetPageCount() > 0) doc.DeletePage(0);
    AddPage(rastertest::Page(bits, 0xAA, 120, 90));
    Show(kW, kH);
    const int fore = 0, back = bits == 1 ? 1 : 0x102030;
    doc.SetForegroundValue(fore);
    doc.SetBackgroundValue(back);
    Draw(13, POINT{10, 10}, POINT{40, 30});
    CVEdit* fill = doc.GetEditAt(0, 0);
    ASSERT_NE(fill, nullptr);
    // The page is negated and mirrored after the fill was drawn.
    doc.SetNegativeFlag(TRUE);
    doc.SetMirrorFlag(TRUE);
    Undo();
    ASSERT_EQ(view->GetCurrentEdit(), fill);
    EXPECT_EQ(Position(), -1);
    EXPECT_EQ(view->GetEditKind(), 13);
    EXPECT_EQ(fill->negativeState, 1);
    EXPECT_EQ(fill->mirrorState, 1);
    const int wantFore = bits == 1 ? back : fore ^ 0xFFFFFF, wantBack = bits == 1 ? fore : back ^ 0xFFFFFF;
    EXPECT_EQ(fill->foreValue, wantFore);
    EXPECT_EQ(fill->backValue, wantBack);
    EXPECT_EQ(doc.GetForegroundValue(), wantFore);
    EXPECT_EQ(doc.GetBackgroundValue(), wantBack);
    EXPECT_TRUE(doc.kelda::CQUILLARNDoc::IsModified());
    // Committed again, it only steps the position forward.
    view->OnEditConfirm();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(doc.GetEditAt(0, 0), fill);
  }
}

// Undo inside a drawn, uncommitted shape steps its own history, then holds it back; redo brings
// it back only while the page has nothing to redo.
TEST_F(EditUndo, TheHeldBackOperationComesBackOnlyWithoutPageRedo) {
  AddPage(rastertest::Page(24, 200, 120, 90));
  Show(kW, kH);
  Draw(6, POINT{5, 5}, POINT{20, 60});
  ASSERT_EQ(Count(), 1);
  const auto shapeUndo = [&] {
    view->SwitchEditTool(13);
    CVEdit* fill = view->GetCurrentEdit();
    const POINT a = Client(50, 10), b = Client(90, 40);
    fill->OnLButtonDown(0, a.x, a.y);
    fill->OnMouseMove(1, b.x, b.y);
    fill->OnLButtonDown(0, b.x, b.y);
    fill->OnLButtonUp(0, b.x, b.y);
    EXPECT_TRUE(view->IsEditShapeComplete());
    EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
    for (int press = 0; press < 8 && view->HasCurrentEdit(); ++press) Undo();
    EXPECT_FALSE(view->HasCurrentEdit());
    EXPECT_EQ(view->GetEditKind(), 0);
    return fill;
  };
  // The page's list was never touched.
  CVEdit* fill = shapeUndo();
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(view->GetHeldBackEdit(), fill);
  EXPECT_TRUE(Enabled(ID_EDIT_REDO));
  view->OnEditRedo();
  EXPECT_EQ(view->GetCurrentEdit(), fill);
  EXPECT_EQ(view->GetHeldBackEdit(), nullptr);
  EXPECT_EQ(view->GetEditKind(), 13);
  EXPECT_TRUE(view->IsEditShapeComplete());
  // Held back again; then the page's stroke undone: redo takes the page's entry first.
  for (int press = 0; press < 8 && view->HasCurrentEdit(); ++press) Undo();
  ASSERT_EQ(view->GetHeldBackEdit(), fill);
  Undo();
  EXPECT_EQ(Position(), -1);
  view->OnEditRedo();
  EXPECT_EQ(Position(), 0);
  EXPECT_NE(view->GetCurrentEdit(), fill);
  EXPECT_EQ(view->GetEditKind(), 6);
  // With a page entry to redo, a shape stepped back completely is not held back.
  Undo();
  ASSERT_EQ(Position(), -1);
  shapeUndo();
  EXPECT_EQ(view->GetHeldBackEdit(), nullptr);
  EXPECT_EQ(Count(), 1);
  // A shape being drawn refuses the page's undo.
  view->OnEditRedo();
  view->SwitchEditTool(13);
  const POINT a = Client(50, 10);
  view->GetCurrentEdit()->OnLButtonDown(0, a.x, a.y);
  const int beeps = prompter.beeps;
  Undo();
  EXPECT_EQ(prompter.beeps, beeps + 1);
  EXPECT_EQ(Position(), 0);
}

// Copying an area: the burnt-in area becomes the clipboard's paste; anything that fails leaves
// the clipboard as it was.
TEST_F(EditUndo, CopyingAnAreaReplacesTheClipboardOrLeavesIt) {
  AddPage(viewtest::GreyImage(120, 90, [](int x, int y) { return (x * 3 + y) % 200; }));
  Show(kW, kH);
  ASSERT_TRUE(doc.AddEdit(new apptest::FillRectEdit(RECT{20, 20, 40, 40}, 77)));
  const int before = PasteDouble::live;
  frame.clipboard.SetClipboardEdit(new PasteDouble(8, true, nullptr));
  // probe: a pixel of the area image (area coordinates) and the value it must have.
  const struct {
    RECT bound;
    bool pastes;
    int result;
    SIZE area;
    POINT probe;
    int value;
  } table[] = {{{10, 10, 50, 30}, true, 1, {40, 20}, {15, 15}, 77},
               {{100, 80, 150, 120}, true, 1, {20, 10}, {5, 5}, (105 * 3 + 85) % 200},
               {{130, 100, 150, 120}, true, 0, {0, 0}, {0, 0}, 0},
               {{10, 10, 50, 30}, false, 0, {40, 20}, {2, 2}, (12 * 3 + 12) % 200}};
  for (const auto& t : table) {
    SCOPED_TRACE(t.bound.left * 1000 + t.bound.top + t.pastes);
    CVEdit* old = frame.clipboard.GetClipboardEdit();
    AreaDouble area(view.get(), t.bound, false, t.pastes);
    EXPECT_EQ(view->CopyEditToClipboard(&area), t.result);
    EXPECT_EQ(area.areaSize.cx, t.area.cx);
    EXPECT_EQ(area.areaSize.cy, t.area.cy);
    EXPECT_EQ(frame.clipboard.GetClipboardEdit() != old, t.result == 1);
    EXPECT_EQ(PasteDouble::live, before + 1);
    if (t.area.cx) {
      // The pending fill is burnt into the area image.
      EXPECT_EQ(At(area.areaBytes, t.area, t.probe), t.value);
    }
  }
  EXPECT_EQ(view->CopyEditToClipboard(nullptr), 0);
}

TEST_F(EditUndo, PasteCommandsArmTheClipboardsCloneAndDropIt) {
  AddPage(rastertest::Page(24, 200, 120, 90));
  AddPage(rastertest::Page(1, 0xFF, 120, 90));
  doc.m_nCurrentPage = 0;
  Show(kW, kH);
  const int live = PasteDouble::live;
  // Nothing in the clipboard: paste is off and answers 1152.
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE_NEW));
  view->OnEditPaste();
  ASSERT_EQ(prompter.shown.size(), 1u);
  EXPECT_EQ(prompter.shown[0].text, "貼り付けできません。");
  EXPECT_EQ(view->GetEditKind(), 0);
  frame.clipboard.SetClipboardEdit(new PasteDouble(24, true, nullptr));
  const struct {
    uint32_t id;
    int kind;
  } commands[] = {{ID_EDIT_PASTE, 3}, {ID_EDIT_PASTE_TRANSPARENT, 4}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.kind);
    EXPECT_TRUE(Enabled(c.id));
    view->OnCmdMsg(c.id, ui::kCommand);
    ASSERT_EQ(view->GetEditKind(), c.kind);
    auto* paste = dynamic_cast<PasteDouble*>(view->GetCurrentEdit());
    ASSERT_NE(paste, nullptr);
    EXPECT_NE(paste, frame.clipboard.GetClipboardEdit());
    EXPECT_EQ(paste->editKind, c.kind);
    EXPECT_EQ(paste->transparentClone, c.kind == 4 ? TRUE : FALSE);
    EXPECT_EQ(paste->view, view.get());
    ui::CommandState state(c.id);
    view->OnUpdateCmd(state);
    EXPECT_EQ(state.check_, std::optional<int>(1));
  }
  // The same command again switches it off.
  view->OnEditPasteTransparent();
  EXPECT_EQ(view->GetEditKind(), 0);
  EXPECT_FALSE(view->HasCurrentEdit());
  // An armed paste is dropped on a page of another depth, and when the frame is minimised.
  view->OnEditPaste();
  doc.m_nCurrentPage = 1;
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  EXPECT_FALSE(view->HasCurrentEdit());
  EXPECT_EQ(view->GetEditKind(), 0);
  EXPECT_TRUE(Enabled(ID_EDIT_PASTE_NEW));
  doc.m_nCurrentPage = 0;
  view->OnEditPaste();
  frame.iconic = true;
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
  EXPECT_FALSE(view->HasCurrentEdit());
  frame.iconic = false;
  // A paste re-opened from the page's list and dropped so leaves the list sound.
  auto* reopened = new PasteDouble(24, true, view.get());
  reopened->editKind = 3;
  reopened->committed = 1;
  ASSERT_TRUE(doc.AddEdit(reopened));
  doc.UndoEdit();
  view->SetCurrentEdit(std::unique_ptr<CVEdit>(reopened), 3);
  frame.iconic = true;
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  frame.iconic = false;
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Position(), -1);
  EXPECT_FALSE(view->HasCurrentEdit());
  EXPECT_EQ(PasteDouble::live, live + 1);
}

// A select area hands a direct paste over: it opens in a new image but cannot be pasted, and it
// no longer knows the view that made it.
TEST_F(EditUndo, ADirectPasteOutlivesItsView) {
  AddPage(rastertest::Page(24, 200, 120, 90));
  Show(kW, kH);
  frame.clipboard.SetClipboardEdit(new PasteDouble(24, true, nullptr));
  CVEdit* first = frame.clipboard.GetClipboardEdit();
  PasteDouble::newDocumentWorks = true;
  const int opened = PasteDouble::newDocuments;
  // A select area whose paste cannot take its source keeps the clipboard.
  view->SetCurrentEdit(std::make_unique<AreaDouble>(view.get(), RECT{10, 10, 50, 40}, true, false), 15);
  view->OnEditPasteNew();
  EXPECT_EQ(frame.clipboard.GetClipboardEdit(), first);
  EXPECT_EQ(PasteDouble::newDocuments, opened + 1);
  // A complete select area: copied first, it stays current and uncommitted.
  view->SetCurrentEdit(std::make_unique<AreaDouble>(view.get(), RECT{10, 10, 50, 40}, true, true), 15);
  CVEdit* select = view->GetCurrentEdit();
  view->OnEditPasteNew();
  EXPECT_EQ(PasteDouble::newDocuments, opened + 2);
  EXPECT_NE(frame.clipboard.GetClipboardEdit(), first);
  EXPECT_EQ(frame.clipboard.GetClipboardEdit()->view, nullptr);
  EXPECT_EQ(view->GetCurrentEdit(), select);
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(prompter.shown.empty());
  view->DeleteCurrentEdit();
  for (uint32_t id : {ID_EDIT_PASTE, ID_EDIT_PASTE_TRANSPARENT}) {
    view->OnCmdMsg(id, ui::kCommand);
    EXPECT_EQ(view->GetEditKind(), 0);
  }
  ASSERT_EQ(prompter.shown.size(), 2u);
  // The view closed, another one's 32904 fails and shows the paste's own message.
  view.reset();
  Show(kW, kH);
  PasteDouble::newDocumentWorks = false;
  view->OnEditPasteNew();
  ASSERT_EQ(prompter.shown.size(), 3u);
  EXPECT_EQ(prompter.shown[2].text, "貼り付けできません。");
  frame.clipboard.Empty();
}

// An operation that answers Escape with a chosen result and makes fresh ones of its class.
class StepBackDouble : public viewtest::StubEdit {
 public:
  StepBackDouble(kelda::CQUILLARNView* v, int result) : StubEdit(v), result_(result) { ++live; }
  ~StepBackDouble() override { --live; }
  int StepBack() override { return result_; }
  CVEdit* CreateNext(kelda::CQUILLARNView*) override { return new StepBackDouble(view, result_); }
  BOOL CanInsertVertex() const override { return result_ == 1; }
  static inline int live = 0;

 private:
  int result_;
};

// Escape on an operation re-opened from the page's list: by kind and step-back result it stays,
// gives its place in the list to a fresh one, or leaves the list; the vertex queries ask it.
TEST_F(EditUndo, EscapeOnAReopenedOperationKeepsTheListSound) {
  AddPage(rastertest::Page(24, 200, 120, 90));
  Show(kW, kH);
  // count: operations left in the list; same: the old one still current; freshInList: a fresh
  // one took its place in the list.
  struct Row {
    int kind, result, count;
    bool same, current, freshInList;
  };
  for (const Row r : {Row{7, 1, 1, true, true, false}, Row{7, 0, 0, false, false, false},
                      Row{12, 1, 0, false, true, false}, Row{12, -1, 0, false, false, false},
                      Row{10, 1, 1, false, true, true}, Row{10, 2, 1, true, true, false}}) {
    SCOPED_TRACE(r.kind * 10 + r.result);
    auto& list = doc.GetPage(0).m_undo;
    const int live = StepBackDouble::live;
    auto* edit = new StepBackDouble(view.get(), r.result);
    edit->editKind = r.kind;
    edit->committed = 1;
    ASSERT_TRUE(doc.AddEdit(edit));
    doc.UndoEdit();
    view->SetCurrentEdit(std::unique_ptr<CVEdit>(edit), r.kind);
    EXPECT_EQ(view->CanInsertEditVertex(), r.result == 1 ? TRUE : FALSE);
    h.Key(*view, ui::VK_ESCAPE);
    EXPECT_EQ(list.GetCount(), r.count);
    EXPECT_EQ(view->HasCurrentEdit(), r.current ? TRUE : FALSE);
    if (r.same) EXPECT_EQ(view->GetCurrentEdit(), edit);
    if (r.freshInList) {
      EXPECT_EQ(list.GetAt(0), view->GetCurrentEdit());
      EXPECT_EQ(view->GetCurrentEdit()->committed, 1);
    }
    view->DeleteCurrentEdit();
    list.DeleteAll();
    list.m_nPos = -1;
    EXPECT_EQ(StepBackDouble::live, live);
  }
}

}  // namespace

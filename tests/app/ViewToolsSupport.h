/*
 * Records, as short strings in one shared log, what a main view asks of its edit operation and
 * which of its own hooks it calls, so tests can check the dispatch of input by content and order.
 * The fixture owns the log and hands it by reference to the view and to each operation, which pass
 * it on to their successors. A test shows the view first, then starts an operation in it, sets
 * that operation's answers and sends mouse or key events. The view owns both the current operation
 * and its end, so pointers to an operation hold only until it is replaced or finished.
 */
#pragma once
// Doubles of the display-tool tests: an edit operation and a main view that record what the
// input dispatch asks of them, and a fixture that shows such a view.

#include <string>
#include <vector>

#include "app/FrameOptions.h"
#include "edit/VEdit.h"
#include "tests/app/ViewTestSupport.h"

namespace viewtest {

struct Calls {
  std::vector<std::string> log;
  void Add(const std::string& s) { log.push_back(s); }
  // Compares whole entries, coordinates included: "Down 50,60" does not match a press at another
  // point.
  bool Has(const std::string& s) const {
    for (const std::string& l : log)
      if (l == s) return true;
    return false;
  }
};

// An operation whose shape state and answers the test sets.
class RecEdit : public kelda::CVEdit {
 public:
  // Tests and StartEdit set the drawing, drawn and complete states through this shape, so it has
  // to exist from the start.
  RecEdit(kelda::CQUILLARNView* v, Calls& calls) : CVEdit(v), calls_(calls) { shape = new kelda::CVEditTool; }
  // A successor inherits the answers about succession and settings but not finishOnDown or
  // finishOnUp. When the view passes the same click on to it, it answers FALSE, so one click does
  // not finish a chain of operations. A null result plays the case in which no successor can be
  // made.
  CVEdit* CreateNext(kelda::CQUILLARNView* v) override {
    calls_.Add("CreateNext");
    if (!nextPossible) return nullptr;
    auto* next = new RecEdit(v ? v : view, calls_);
    next->nextPossible = nextPossible;
    next->settingsOk = settingsOk;
    return next;
  }
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return TRUE; }
  BOOL RenderImage(img::CDib*, const RECT*) override { return TRUE; }
  void Draw(plat::HDC, const RECT*, kelda::CQUILLARNView*, BOOL) override {}
  void DrawPreview(int, plat::HDC, const RECT*, BOOL) override {}
  // Logs the event first and then returns the answer the test chose; TRUE tells the view that the
  // operation is finished.
  BOOL OnLButtonUp(unsigned, int x, int y) override { return Record("Up", x, y), finishOnUp; }
  BOOL OnMouseMove(unsigned, int x, int y) override { return Record("Move", x, y), FALSE; }
  BOOL OnLButtonDown(unsigned, int x, int y) override { return Record("Down", x, y), finishOnDown; }
  BOOL OnLButtonDblClk(unsigned, int x, int y) override { return Record("DblClk", x, y), FALSE; }
  void ChangeForeground(int v) override { calls_.Add("Fore " + std::to_string(v)); }
  void ChangeBackground(int v) override { calls_.Add("Back " + std::to_string(v)); }
  void ChangeFrameColor(int v) override { calls_.Add("Frame " + std::to_string(v)); }
  int StepBack() override { return calls_.Add("StepBack"), stepBack; }
  int GetCursorId() const override { return 4016; }
  BOOL EditSettings() override {
    // The suffix captures whether the view's dialog flag was up at the moment of the call, which
    // could not be seen afterwards.
    calls_.Add(view && view->IsDialogRunning() ? "EditSettings running" : "EditSettings");
    return settingsOk;
  }
  RECT* GetBoundingRect(RECT* r) const override {
    *r = RECT{10, 10, 20, 20};
    return r;
  }

  BOOL finishOnDown = FALSE;
  BOOL finishOnUp = FALSE;
  BOOL nextPossible = TRUE;
  int stepBack = 0;
  BOOL settingsOk = TRUE;

 private:
  void Record(const char* what, int x, int y) { calls_.Add(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y)); }
  Calls& calls_;
};

// A main view whose Tool-menu and editing hooks record their calls.
class RecView : public kelda::CQUILLARNView {
 public:
  explicit RecView(Calls& calls) : calls_(calls) {}
  void CommitEdit(kelda::CVEdit* edit) override {
    calls_.Add("CommitEdit");
    CQUILLARNView::CommitEdit(edit);
  }
  // Recorded without calling the base class, like the two tool mouse hooks below, so the log is
  // their whole effect.
  void TruncateRedoEdits() override { calls_.Add("TruncateRedo"); }
  void SetToolState(int state) override {
    calls_.Add("SetToolState " + std::to_string(state));
    CQUILLARNView::SetToolState(state);
  }
  void ToolOnLButtonDown(uint32_t, POINT) override { calls_.Add("ToolDown"); }
  void ToolOnMouseMove(uint32_t, POINT) override { calls_.Add("ToolMove"); }
  BOOL CanInsertEditVertex() const override { return canInsert; }
  BOOL CanDeleteEditVertex() const override { return canDelete; }
  BOOL canInsert = FALSE;
  BOOL canDelete = FALSE;

 private:
  Calls& calls_;
};

class ToolsFixture : public ViewFixture {
 protected:
  ToolsFixture() {
    // The options are shared by the whole process and the tests change them through zoom and key
    // commands, so each test starts from the same values.
    kelda::FrameOptions& o = kelda::GetFrameOptions();
    o.magnifyGlassScale = 1;
    o.magnifyGlassSizeX = o.magnifyGlassSizeY = 100;
    o.cropBasePoint = 0;
  }
  ~ToolsFixture() override {
    // A test that stops in the middle of a drag would leave the cursor clipped and the mouse
    // captured for the next one.
    ui::ClipCursor(nullptr);
    ui::Window::ReleaseCapture();
  }
  void ShowRec(int width, int height) {
    auto v = std::make_unique<RecView>(calls);
    // A second, non-owning pointer to the view that gives access to the recording class's
    // switches.
    rec = v.get();
    view = std::move(v);
    view->SetImageDocument(&doc);
    view->SetDocument(&doc);
    ASSERT_TRUE(view->Create(nullptr, RECT{0, 0, width, height}));
    view->ShowWindow(ui::SW_SHOW);
    h.Pump();
    view->OnInitialUpdate();
    view->UpdateWindow();
  }
  RecEdit* StartEdit(int kind, bool drawing) {
    auto edit = std::make_unique<RecEdit>(view.get(), calls);
    // Taken before the move: the view becomes the owner, and the caller must not use the pointer
    // once the operation has been deleted.
    RecEdit* e = edit.get();
    e->shape->SetDrawing(drawing);
    view->SetCurrentEdit(std::move(edit), kind);
    return e;
  }
  void Command(uint32_t id) { view->OnCmdMsg(id, ui::kCommand); }

  Calls calls;
  RecView* rec = nullptr;
};

}  // namespace viewtest

// The edit tool commands of the main view (rub-out, brush, line, pick colour, area erase, fill),
// the shape buttons of the edit pane, adding and deleting vertices, the width field and confirming the edit.

#include <memory>

#include "app/CommandIds.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/ui/Command.h"
#include "platform/ui/Window.h"

namespace kelda {

namespace {

// Every image class offers every edit tool.
constexpr int kEditCapabilities = 0x3FFF;
constexpr uint32_t kIdEditWidth = 32910, kIdEditWidthField = 32911;

// A tool button's command, the value editKind_ takes while that tool is active, and the bit that
// must be set in kEditCapabilities for the button to be offered.
struct Tool {
  uint32_t id;
  int kind;
  int bit;
};
// The bit can't be worked out from the kind: kind 10 has 0x0200, but kind 11 has 0x2000 and kind
// 12 has 0x0400. A new row needs a bit inside 0x3FFF, or its button stays disabled.
constexpr Tool kTools[] = {
    {ID_EDIT_ERASE, 5, 0x0010},
    {ID_EDIT_CORRECT, 6, 0x0020},
    {ID_EDIT_LINE, 7, 0x0040},
    {ID_EDIT_PICK_COLOR, 14, 0x1000},
    {ID_EDIT_ERASE_AREA, 9, 0x0100},
    {ID_EDIT_FILL, 13, 0x0800},
    {ID_EDIT_LEADER, 12, 0x0400},
    {ID_EDIT_TEXT, 10, 0x0200},
    {ID_EDIT_TEXT_ON_LINE, 11, 0x2000},
};

// Null for an id outside the table, which OnUpdateEditTool turns into a disabled, unchecked
// button.
const Tool* ToolOf(uint32_t id) {
  for (const Tool& t : kTools)
    if (t.id == id) return &t;
  return nullptr;
}

// The shape type of each shape button.
int ShapeOf(uint32_t id) {
  // The type doesn't follow the digit in the button's name: ID_EDIT_SHAPE_2 gives 3 and
  // ID_EDIT_SHAPE_4 gives 2. The result -1 means no shape, and OnShapeCommand ignores it.
  switch (id) {
    case ID_EDIT_SHAPE_RECT: return 0;
    case ID_EDIT_SHAPE_3: return 1;
    case ID_EDIT_SHAPE_4: return 2;
    case ID_EDIT_SHAPE_2: return 3;
    default: return -1;
  }
}

// A tool command that switches to its edit kind.
ui::MapEntry SwitchTo(uint32_t id, int kind) {
  // The cast is unchecked, so these entries may only go into a map that serves a CQUILLARNView.
  return {ui::MapEntry::Kind::Command, id, id, 0,
          [kind](ui::CommandTarget& t, uint32_t) { static_cast<CQUILLARNView&>(t).SwitchEditTool(kind); }, {}};
}

}  // namespace

// Choosing the active tool again switches it off; choosing another one ends the current operation
// and creates one of the new kind.
void CQUILLARNView::SwitchEditTool(int kind) {
  if (toolState_) CancelToolStep(TRUE);
  // Read before the old operation goes, because DeleteCurrentEdit sets editKind_ to 0. With line
  // (7) active and 7 asked for, a later read would find 0 and start a new line instead of
  // switching the tool off.
  const int previous = editKind_;
  if (currentEdit_) {
    if (currentEdit_->IsStarted()) {
      // A shape still being drawn is committed in its present form.
      currentEdit_->Finish();
      // Must run while editKind_ still holds the old kind, since CommitEdit uses it to keep kinds
      // 2 and 15 off the page's list.
      CommitEdit(currentEdit_.release());
    } else {
      DeleteCurrentEdit();
    }
  }
  // The operation held back for redo is given up, so redo can't bring it back over the newly
  // chosen tool.
  pendingEdit_.reset();
  if (previous == kind) {
    editKind_ = 0;
  } else if (CVEdit* edit = CreateEdit(kind)) {
    currentEdit_.reset(edit);
    transparentOn_ = edit->IsTransparent();
    fillMode_ = edit->fillMode;
  }
  if (IViewHost* host = Host(); host && host->IsPaletteToolShown()) host->RefreshPaletteTool(this);
}

// The kinds passed here must match kTools, because OnUpdateEditTool compares editKind_ with the
// table to set the check mark.
void CQUILLARNView::OnEditRubout() { SwitchEditTool(5); }
void CQUILLARNView::OnEditBrush() { SwitchEditTool(6); }
void CQUILLARNView::OnEditLine() { SwitchEditTool(7); }
void CQUILLARNView::OnEditPickColor() { SwitchEditTool(14); }

void CQUILLARNView::OnUpdateEditTool(ui::CommandState& state) {
  const Tool* tool = ToolOf(state.id);
  const bool offered = tool && GetCurrentDib() && (kEditCapabilities & tool->bit) != 0;
  state.Enable(offered && !IsFrameIconic());
  // The check doesn't depend on the button being enabled: an active tool stays checked while the
  // frame is minimised.
  state.SetCheck(tool && editKind_ == tool->kind ? 1 : 0);
}

// A started figure is finished and committed in its old shape, and an unstarted one is thrown
// away; either way a new operation of the same kind follows. With no operation only the type is
// stored.
void CQUILLARNView::SelectShape(int type) {
  shapeType_ = type;
  if (currentEdit_ && currentEdit_->IsStarted()) {
    currentEdit_->Finish();
    CommitEdit(currentEdit_.release());
    currentEdit_.reset(CreateEdit(editKind_));
  } else if (currentEdit_) {
    // Saved first because DeleteCurrentEdit clears editKind_; CreateEdit would otherwise be asked
    // for kind 0.
    const int kind = editKind_;
    DeleteCurrentEdit();
    currentEdit_.reset(CreateEdit(kind));
    pendingEdit_.reset();
  }
  // Focus goes back to the page window, so that keys pressed next, such as Escape, reach the view.
  if (IsCreated()) SetFocus();
}

void CQUILLARNView::OnShapeCommand(uint32_t id) {
  const int type = ShapeOf(id);
  if (type >= 0) SelectShape(type);
}

void CQUILLARNView::OnUpdateShape(ui::CommandState& state) {
  if (IsFrameIconic() || !currentEdit_) {
    state.Enable(false);
    state.SetCheck(0);
    state.Show(true);
    return;
  }
  // Started but without a shape yet: the type can't change in the middle of the first drawing.
  const bool drawing = currentEdit_->IsStarted() && !currentEdit_->HasShape();
  // An operation with none of the low four capability bits offers no choice of shape, and one with
  // bit 0x40 has the buttons hidden altogether.
  const bool choosable = (currentEdit_->capabilities & 0x0F) != 0;
  const bool blocked = drawing || IsToolBusy() || GetZoomDragState() != 0 || !choosable;
  state.Enable(!blocked);
  state.SetCheck(!blocked && state.id != ID_EDIT_SHAPE_LABEL && ShapeOf(state.id) == shapeType_ ? 1 : 0);
  state.Show((currentEdit_->capabilities & 0x40) == 0);
}

void CQUILLARNView::OnEditAddVertex() {
  if (currentEdit_ && currentEdit_->IsStarted()) {
    // The command carries no point, so the cursor position at the time it runs is used, converted
    // to the client coordinates InsertVertex is given.
    const POINT client = IsCreated() ? ScreenToClient(ui::CursorPos()) : POINT{0, 0};
    currentEdit_->InsertVertex(client.x, client.y);
    RECT bound;
    currentEdit_->GetBoundingRect(&bound);
    RepaintEditArea(bound);
  }
  pendingEdit_.reset();
}

void CQUILLARNView::OnEditDeleteVertex() {
  if (currentEdit_ && currentEdit_->IsStarted()) {
    currentEdit_->DeleteVertex();
    RECT bound;
    currentEdit_->GetBoundingRect(&bound);
    RepaintEditArea(bound);
  }
  pendingEdit_.reset();
}

void CQUILLARNView::OnUpdateEditAddVertex(ui::CommandState& state) {
  state.Enable(CanInsertEditVertex() && !IsFrameIconic());
}

void CQUILLARNView::OnUpdateEditDeleteVertex(ui::CommandState& state) {
  state.Enable(CanDeleteEditVertex() && !IsFrameIconic());
}

void CQUILLARNView::OnUpdateEditWidthBar(ui::CommandState& state) {
  state.Enable(HasEditFlag(0x10) && !IsFrameIconic());
}

// Ends the edit without a successor, unlike SwitchEditTool. The kind is cleared last because
// CommitEdit still reads it.
void CQUILLARNView::OnEditConfirm() {
  if (currentEdit_) {
    if (currentEdit_->IsStarted()) {
      currentEdit_->Finish();
      CommitEdit(currentEdit_.release());
    } else {
      DeleteCurrentEdit();
    }
  }
  pendingEdit_.reset();
  editKind_ = 0;
}

void CQUILLARNView::OnUpdateEditConfirm(ui::CommandState& state) {
  state.Enable(IsEditShapeComplete() && !IsFrameIconic());
}

const ui::CommandMap& CQUILLARNView::EditToolCommands() const {
  using V = CQUILLARNView;
  // Built at the first call and shared by every view, so an entry must not capture a particular
  // view; those from SwitchTo capture only the kind.
  static const ui::CommandMap map(
      EditParamCommands(),
      {
          ui::On<V>(ID_EDIT_ERASE, &V::OnEditRubout),
          ui::On<V>(ID_EDIT_CORRECT, &V::OnEditBrush),
          ui::On<V>(ID_EDIT_LINE, &V::OnEditLine),
          ui::On<V>(ID_EDIT_PICK_COLOR, &V::OnEditPickColor),
          ui::OnUpdate<V>(ID_EDIT_ERASE, &V::OnUpdateEditTool),
          ui::OnUpdate<V>(ID_EDIT_CORRECT, &V::OnUpdateEditTool),
          ui::OnUpdate<V>(ID_EDIT_LINE, &V::OnUpdateEditTool),
          ui::OnUpdate<V>(ID_EDIT_PICK_COLOR, &V::OnUpdateEditTool),
          SwitchTo(ID_EDIT_ERASE_AREA, 9),
          SwitchTo(ID_EDIT_FILL, 13),
          ui::OnUpdate<V>(ID_EDIT_ERASE_AREA, &V::OnUpdateEditTool),
          ui::OnUpdate<V>(ID_EDIT_FILL, &V::OnUpdateEditTool),
          SwitchTo(ID_EDIT_LEADER, 12),
          ui::OnUpdate<V>(ID_EDIT_LEADER, &V::OnUpdateEditTool),
          SwitchTo(ID_EDIT_TEXT, 10),
          ui::OnUpdate<V>(ID_EDIT_TEXT, &V::OnUpdateEditTool),
          SwitchTo(ID_EDIT_TEXT_ON_LINE, 11),
          ui::OnUpdate<V>(ID_EDIT_TEXT_ON_LINE, &V::OnUpdateEditTool),
          ui::OnRange<V>(ID_EDIT_SHAPE_RECT, ID_EDIT_SHAPE_4, &V::OnShapeCommand),
          ui::OnUpdateRange<V>(ID_EDIT_SHAPE_RECT, ID_EDIT_SHAPE_4, &V::OnUpdateShape),
          ui::OnUpdate<V>(ID_EDIT_SHAPE_LABEL, &V::OnUpdateShape),
          ui::On<V>(ID_EDIT_ADD_VERTEX, &V::OnEditAddVertex),
          ui::On<V>(ID_EDIT_DELETE_VERTEX, &V::OnEditDeleteVertex),
          ui::OnUpdate<V>(ID_EDIT_ADD_VERTEX, &V::OnUpdateEditAddVertex),
          ui::OnUpdate<V>(ID_EDIT_DELETE_VERTEX, &V::OnUpdateEditDeleteVertex),
          ui::OnUpdate<V>(kIdEditWidth, &V::OnUpdateEditWidthBar),
          ui::OnUpdate<V>(kIdEditWidthField, &V::OnUpdateEditWidthBar),
          ui::On<V>(ID_EDIT_COMMIT, &V::OnEditConfirm),
          ui::OnUpdate<V>(ID_EDIT_COMMIT, &V::OnUpdateEditConfirm),
      });
  return map;
}

}  // namespace kelda

// Undo and redo of the main view on its two levels (inside the current operation's shape, and on
// the page's undo list), the held-back operation, and the image clipboard: cut, copy, the two
// pastes and the paste into a new image. The clipboard operation is the frame's, never the desktop's.

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "app/CommandIds.h"
#include "app/KeldaStrings.h"
#include "app/PageInfo.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "frame/PageClipboard.h"
#include "image/Dib.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Command.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace kelda {

namespace {

constexpr int kKindCut = 1, kKindCopy = 2, kKindPaste = 3, kKindPasteTransparent = 4, kKindText = 10;
// Every image class offers every edit tool.
constexpr int kEditCapabilities = 0x3FFF;

void Refuse() { ui::Beep(ui::MB_ICONEXCLAMATION); }

// The colour values of a page negated since they were taken: bilevel foreground and background
// swap, 24-bit values invert (the frame's too when given); 8-bit pages negate their palette.
void FollowNegative(int bits, int* fore, int* back, int* frame) {
  if (bits == 1) {
    std::swap(*fore, *back);
  } else if (bits == 24) {
    *fore ^= 0xFFFFFF;
    *back ^= 0xFFFFFF;
    if (frame) *frame ^= 0xFFFFFF;
  }
}

// An operation coming back takes the page's states: its figure mirrored to the page's mirror
// state, its foreground and background values following a negative made since.
void TakePageMirror(CVEdit& edit, int mirror) {
  if ((edit.mirrorState ? 1 : 0) == mirror) return;
  edit.SyncMirrorState();
  edit.mirrorState = mirror;
}

void TakePageNegative(CVEdit& edit, int negative, int bits) {
  if ((edit.negativeState ? 1 : 0) == negative) return;
  edit.negativeState = negative;
  int fore = edit.foreValue, back = edit.backValue;
  FollowNegative(bits, &fore, &back, nullptr);
  edit.SetForegroundValue(fore);
  edit.SetBackgroundValue(back);
}

}  // namespace

void ViewEditHold::operator()(CVEdit* edit) const {
  if (edit && !edit->committed) delete edit;
}

// ---- ownership and shared steps -----------------------------------------------------------------

void CQUILLARNView::DiscardEdit(CVEdit* edit) {
  if (!edit) return;
  if (edit->committed) {
    if (CQUILLARNDoc* doc = GetDocument()) {
      for (int i = 0; i < doc->GetPageCount(); ++i)
        if (doc->GetPage(i).m_undo.RemoveEdit(edit)) return;
    }
  }
  edit->committed = 0;
  delete edit;
}

void CQUILLARNView::RefreshPaletteToolNow() {
  if (IViewHost* host = Host(); host && host->IsPaletteToolShown()) host->RefreshPaletteTool(this);
}

void CQUILLARNView::TakeTransparencyOf(const CVEdit& edit) {
  transparentOn_ = edit.IsTransparent() ? TRUE : FALSE;
  if (!transparentOn_) return;
  fillMode_ = edit.fillMode;
  if (fillMode_ == 1) tolerance_ = edit.transparencyValue;
  else translucency_ = edit.transparencyValue;
}

void CQUILLARNView::TakeKindOf(const CVEdit& edit) {
  editKind_ = edit.editKind;
  shapeType_ = edit.shapeKind;
}

BOOL CQUILLARNView::CanInsertEditVertex() const {
  return currentEdit_ && currentEdit_->CanInsertVertex() ? TRUE : FALSE;
}

BOOL CQUILLARNView::CanDeleteEditVertex() const {
  return currentEdit_ && currentEdit_->CanDeleteVertex() ? TRUE : FALSE;
}

BOOL CQUILLARNView::IsMainFrameIconic() const {
  const IViewHost* host = GetViewHost();
  return IsFrameIconic() || (host && host->IsMainWindowIconic()) ? TRUE : FALSE;
}

// ---- undo ---------------------------------------------------------------------------------------

void CQUILLARNView::UndoInsideShape() {
  CVEdit* edit = currentEdit_.get();
  if (!edit->UndoShapeStep()) {
    // The shape's own history is used up: the operation leaves the view. Not yet in the page's
    // list, it is held back for redo while the page has nothing to redo.
    CQUILLARNDoc* doc = GetDocument();
    edit->negativeState = GetPageNegativeFlag() ? 1 : 0;
    if (doc && !doc->CanRedo()) pendingEdit_ = std::move(currentEdit_);
    else currentEdit_.reset();
    editKind_ = 0;
    if (doc && !doc->IsAnyPageEdited() && !doc->m_bUnsavedChange && doc->IsModified()) doc->SetModifiedFlag(FALSE);
    if (IsCreated()) Invalidate(false);
  }
  RefreshPaletteToolNow();
}

void CQUILLARNView::OnEditUndo() {
  if (currentEdit_ && currentEdit_->HasShape()) return UndoInsideShape();
  if (IsToolBusy() || IsEditInProgress()) return Refuse();
  if (toolState_) CancelToolStep(TRUE);
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!doc || !dib) return;
  BOOL reopened = FALSE;
  if (CVEdit* taken = doc->GetCurrentEdit()) {
    DiscardEdit(currentEdit_.release());
    editKind_ = 0;
    if (taken->StepBack() >= 0) {
      // Open for editing again, and still the list's: its committed field stays set.
      reopened = TRUE;
      currentEdit_.reset(taken);
      TakeKindOf(*taken);
      TakePageMirror(*taken, GetPageMirrorFlag() ? 1 : 0);
      TakePageNegative(*taken, GetPageNegativeFlag() ? 1 : 0, dib->GetBitCount());
      doc->SetForegroundValue(taken->foreValue);
      doc->SetBackgroundValue(taken->backValue);
      doc->SetFrameColorValue(taken->frameValue);
      TakeTransparencyOf(*taken);
    }
  }
  RefreshPaletteToolNow();
  doc->UndoEdit();
  if (reopened && !doc->IsModified()) doc->SetModifiedFlag(TRUE);
  if (IsCreated()) Invalidate(false);
  UpdateMagnifier();
}

// ---- redo ---------------------------------------------------------------------------------------

void CQUILLARNView::RedoInsideShape() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (pendingEdit_) {
    DiscardEdit(currentEdit_.release());
    currentEdit_ = std::move(pendingEdit_);
    TakeKindOf(*currentEdit_);
  }
  CVEdit* edit = currentEdit_.get();
  if (!edit || !doc || !dib) return;
  TakePageNegative(*edit, GetPageNegativeFlag() ? 1 : 0, dib->GetBitCount());
  if (EditUsesForeground()) doc->SetForegroundValue(edit->foreValue);
  else doc->SetBackgroundValue(edit->backValue);
  doc->SetFrameColorValue(edit->frameValue);
  TakeTransparencyOf(*edit);
  if (!edit->RedoShapeStep()) Refuse();
  if (editKind_ != kKindCopy && !doc->IsModified()) doc->SetModifiedFlag(TRUE);
}

void CQUILLARNView::RedoPageEdit() {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  doc->RedoEdit();
  if (CVEdit* redone = doc->GetCurrentEdit()) {
    TakePageMirror(*redone, GetPageMirrorFlag() ? 1 : 0);
    const int negative = GetPageNegativeFlag() ? 1 : 0;
    // The page's colours follow the operation's, seen through a negative made since; the
    // operation's own values stay as they were drawn.
    int fore = redone->foreValue, back = redone->backValue, frame = redone->frameValue;
    if ((redone->negativeState ? 1 : 0) != negative) FollowNegative(dib->GetBitCount(), &fore, &back, &frame);
    doc->SetForegroundValue(fore);
    doc->SetBackgroundValue(back);
    doc->SetFrameColorValue(frame);
    TakeKindOf(*redone);
    TakeTransparencyOf(*redone);
    redone->Finish();
    // An operation that the list holds (the redone one re-opened, say) stays there.
    currentEdit_.reset();
    if (editKind_ == kKindText) {
      editKind_ = 0;
    } else if (CVEdit* next = redone->CreateNext(nullptr)) {
      next->SetForegroundValue(dib->ColorToValue(doc->GetForegroundColor()));
      next->SetBackgroundValue(dib->ColorToValue(doc->GetBackgroundColor()));
      currentEdit_.reset(next);
    } else {
      editKind_ = 0;
    }
  }
  if (IsCreated()) Invalidate(false);
  UpdateMagnifier();
}

void CQUILLARNView::OnEditRedo() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || !GetCurrentDib()) return;
  if (!doc->CanRedo()) {
    if (CanRedoEditShape()) RedoInsideShape();
    return;
  }
  if (IsToolBusy() || EditShapeOpen()) return Refuse();
  if (toolState_) CancelToolStep(TRUE);
  RedoPageEdit();
}

void CQUILLARNView::OnUpdateEditUndo(ui::CommandState& state) {
  const CQUILLARNDoc* doc = GetDocument();
  const bool page = doc && GetCurrentDib() && doc->CanUndo(doc->GetCurrentPage());
  state.Enable(!IsMainFrameIconic() && (page || CanUndoEditShape()));
}

void CQUILLARNView::OnUpdateEditRedo(ui::CommandState& state) {
  const CQUILLARNDoc* doc = GetDocument();
  const bool page = doc && GetCurrentDib() && doc->CanRedo();
  state.Enable(!IsMainFrameIconic() && (page || CanRedoEditShape()));
}

// ---- the image clipboard ------------------------------------------------------------------------

CEditClipboard* CQUILLARNView::EditClipboard() const {
  IViewHost* host = GetViewHost();
  return host ? host->GetEditClipboard() : nullptr;
}

CVEdit* CQUILLARNView::GetClipboardEdit() const {
  CEditClipboard* clipboard = EditClipboard();
  return clipboard ? clipboard->GetClipboardEdit() : nullptr;
}

void CQUILLARNView::SetClipboardEdit(CVEdit* edit) {
  // The clipboard outlives every view: what it keeps belongs to none (a direct paste made by a
  // select area would otherwise keep its view).
  if (edit) edit->view = nullptr;
  if (CEditClipboard* clipboard = EditClipboard()) clipboard->SetClipboardEdit(edit);
  else delete edit;
}

int CQUILLARNView::CopyEditToClipboard(CVEdit* edit) {
  CQUILLARNDoc* doc = GetDocument();
  img::CDib* dib = GetCurrentDib();
  if (!edit || !doc || !dib) return 0;
  const std::string label(plat::LoadText(static_cast<uint32_t>(edit->GetProgressTextId())));
  ui::WaitCursor wait;
  RECT bound{0, 0, 0, 0};
  edit->GetBoundingRect(&bound);
  const RECT area{std::max<decltype(bound.left)>(std::min(bound.left, bound.right), 0),
                  std::max<decltype(bound.top)>(std::min(bound.top, bound.bottom), 0),
                  std::min<decltype(bound.left)>(std::max(bound.left, bound.right), dib->GetWidth()),
                  std::min<decltype(bound.top)>(std::max(bound.top, bound.bottom), dib->GetHeight())};
  if (area.right - area.left < 1 || area.bottom - area.top < 1) return 0;
  std::unique_ptr<img::CDib> image;
  try {
    image = doc->RenderEditedImage(doc->GetCurrentPage(), &area, &label);
  } catch (const std::exception&) {
    return 0;
  }
  if (!image) return 0;
  // The operation takes the image over, also when it makes no paste of it.
  CVEdit* paste = edit->CreatePaste(image.release());
  if (!paste) return 0;
  SetClipboardEdit(paste);
  return 1;
}

BOOL CQUILLARNView::RefuseClipboardCommand() const { return IsToolBusy() || EditShapeOpen() ? TRUE : FALSE; }

void CQUILLARNView::OnEditCut() {
  if (RefuseClipboardCommand()) return Refuse();
  SwitchEditTool(kKindCut);
}

void CQUILLARNView::OnEditCopy() {
  if (RefuseClipboardCommand()) return Refuse();
  SwitchEditTool(kKindCopy);
}

void CQUILLARNView::PasteClipboard(int kind) {
  if (RefuseClipboardCommand()) return Refuse();
  if (toolState_) CancelToolStep(TRUE);
  if (currentEdit_) {
    // A complete cut or copy selection fills the clipboard now.
    if (currentEdit_->IsStarted()) {
      currentEdit_->Finish();
      CommitEdit(currentEdit_.release());
    } else {
      DiscardEdit(currentEdit_.release());
    }
  }
  DiscardEdit(pendingEdit_.release());
  if (editKind_ == kind) {
    editKind_ = 0;
  } else {
    CVEdit* clipboard = GetClipboardEdit();
    CVEdit* paste = clipboard ? clipboard->CloneForView(this, kind == kKindPasteTransparent ? TRUE : FALSE) : nullptr;
    if (paste) {
      paste->editKind = kind;
      currentEdit_.reset(paste);
      editKind_ = kind;
    } else {
      editKind_ = 0;
      ui::ShowMessage(kIdsCannotPastePages, ui::MB_ICONEXCLAMATION);
    }
  }
  RefreshPaletteToolNow();
}

void CQUILLARNView::OnEditPaste() { PasteClipboard(kKindPaste); }
void CQUILLARNView::OnEditPasteTransparent() { PasteClipboard(kKindPasteTransparent); }

void CQUILLARNView::OnEditPasteNew() {
  // A complete selection is copied first; it stays current, uncommitted.
  if (currentEdit_ && currentEdit_->HasShape() && currentEdit_->copiesToClipboard) CopyEditToClipboard(currentEdit_.get());
  CVEdit* clipboard = GetClipboardEdit();
  if (!clipboard) return;
  ui::WaitCursor wait;
  if (!clipboard->PasteToNewDocument()) clipboard->ShowFailure(0);
}

void CQUILLARNView::OnUpdateEditCut(ui::CommandState& state) {
  state.Enable(!IsMainFrameIconic() && GetCurrentDib() && (kEditCapabilities & 0x0001) != 0);
  state.SetCheck(editKind_ == kKindCut ? 1 : 0);
}

void CQUILLARNView::OnUpdateEditCopy(ui::CommandState& state) {
  state.Enable(!IsMainFrameIconic() && GetCurrentDib() && (kEditCapabilities & 0x0002) != 0);
  state.SetCheck(editKind_ == kKindCopy ? 1 : 0);
}

void CQUILLARNView::UpdatePasteCommand(ui::CommandState& state, int bit, int kind) {
  const CVEdit* clipboard = GetClipboardEdit();
  img::CDib* dib = GetCurrentDib();
  const bool fits =
      clipboard && dib && (kEditCapabilities & bit) != 0 && clipboard->GetClipBitCount() == dib->GetBitCount();
  const bool enabled = !IsMainFrameIconic() && (fits || CanCutOrCopy());
  state.Enable(enabled);
  state.SetCheck(editKind_ == kind ? 1 : 0);
  if (!enabled && editKind_ == kind) {
    // A pending paste that no longer fits the page (another depth, or minimised) is dropped;
    // one re-opened from the page's list goes out of the list, never deleted behind its back.
    DiscardEdit(currentEdit_.release());
    DiscardEdit(pendingEdit_.release());
    editKind_ = 0;
  }
}

void CQUILLARNView::OnUpdateEditPaste(ui::CommandState& state) { UpdatePasteCommand(state, 0x0004, kKindPaste); }

void CQUILLARNView::OnUpdateEditPasteTransparent(ui::CommandState& state) {
  UpdatePasteCommand(state, 0x0008, kKindPasteTransparent);
}

void CQUILLARNView::OnUpdateEditPasteNew(ui::CommandState& state) {
  state.Enable(!IsMainFrameIconic() && (GetClipboardEdit() != nullptr || CanCutOrCopy()));
}

const ui::CommandMap& CQUILLARNView::EditUndoCommands() const {
  using V = CQUILLARNView;
  static const ui::CommandMap map(
      PageCommands(),
      {
          ui::On<V>(ID_EDIT_UNDO, &V::OnEditUndo),
          ui::On<V>(ID_EDIT_REDO, &V::OnEditRedo),
          ui::On<V>(ID_EDIT_CUT, &V::OnEditCut),
          ui::On<V>(ID_EDIT_COPY, &V::OnEditCopy),
          ui::On<V>(ID_EDIT_PASTE, &V::OnEditPaste),
          ui::On<V>(ID_EDIT_PASTE_TRANSPARENT, &V::OnEditPasteTransparent),
          ui::On<V>(ID_EDIT_PASTE_NEW, &V::OnEditPasteNew),
          ui::OnUpdate<V>(ID_EDIT_UNDO, &V::OnUpdateEditUndo),
          ui::OnUpdate<V>(ID_EDIT_REDO, &V::OnUpdateEditRedo),
          ui::OnUpdate<V>(ID_EDIT_CUT, &V::OnUpdateEditCut),
          ui::OnUpdate<V>(ID_EDIT_COPY, &V::OnUpdateEditCopy),
          ui::OnUpdate<V>(ID_EDIT_PASTE, &V::OnUpdateEditPaste),
          ui::OnUpdate<V>(ID_EDIT_PASTE_TRANSPARENT, &V::OnUpdateEditPasteTransparent),
          ui::OnUpdate<V>(ID_EDIT_PASTE_NEW, &V::OnUpdateEditPasteNew),
      });
  return map;
}

}  // namespace kelda

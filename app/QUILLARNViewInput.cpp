// The main view's input: one dispatch of the mouse and the keys between the display tools (loupe,
// pan), a Tool-menu interaction and the current edit operation; the cursor and the context menus;
// colours from the palette tools and from the page under the mouse.

#include <memory>
#include <new>

#include "app/BirdsEyeView.h"
#include "app/FrameOptions.h"
#include "app/KeldaStrings.h"
#include "app/PageInfo.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewCursors.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/Pump.h"

namespace kelda {
namespace {

// Values of editKind_, which must agree with the kinds the tool commands pass to SwitchEditTool,
// such as 10 for ID_EDIT_TEXT.
constexpr int kEditCopy = 2;
constexpr int kEditPaste = 3;
constexpr int kEditText = 10;
constexpr int kEditTextOnLine = 11;
constexpr int kEditLeader = 12;
constexpr int kEditPickColor = 14;


void Refuse() { ui::Beep(ui::MB_ICONEXCLAMATION); }

// The values of toolState_ in which releasing the right button leaves the cursor confined to the
// view; in others, such as 3, OnRButtonUp frees it unless an edit shape is open.
bool KeepsClipOnRightUp(int state) {
  switch (state) {
    case 2: case 4: case 5: case 7: case 9: case 11: case 12: case 13:
    case 16: case 17: case 18: case 19: case 20: case 21: case 22:
      return true;
    default:
      return false;
  }
}

// The page commands every image context menu ends with.
std::vector<ui::MenuItem> PageItems() {
  return {
      {ID_PAGE_CUT, "切り取り(&T)", {}},
      {ID_PAGE_COPY, "コピー(&C)", {}},
      {0, "貼り付け(&P)",
       {{ID_PAGE_PASTE_BEFORE, "前へ(&B)", {}}, {ID_PAGE_PASTE_AFTER, "後ろへ(&A)", {}},
        {ID_PAGE_PASTE_NEW, "新規ウィンドウ(&W)", {}}}},
      {ID_PAGE_DELETE, "削除(&E)", {}},
      {ID_PAGE_SAVE, "保存(&S)...", {}},
      {0, "", {}},
      {0, "挿入(&N)", {{ID_PAGE_INSERT_SCAN, "スキャナから(&S)...", {}}, {ID_PAGE_INSERT_FILE, "ファイルから(&F)...", {}}}},
      {0, "追加(&A)", {{ID_PAGE_APPEND_SCAN, "スキャナから(&S)...", {}}, {ID_PAGE_APPEND_FILE, "ファイルから(&F)...", {}}}},
  };
}

}  // namespace

// Popup 0 of the view's context menu resources 106, 109, 110 and 111.
std::vector<ui::MenuItem> CQUILLARNView::ContextMenu(int id) {
  // Shared by menus 109, 110 and 111. The two vertex menus return early and carry no page
  // commands, while every other id gets the zoom and page commands.
  const ui::MenuItem commit{ID_EDIT_COMMIT, "確定(&M)", {}};
  switch (id) {
    case 110: return {{ID_EDIT_ADD_VERTEX, "頂点を追加(&V)", {}}, commit};
    case 111: return {{ID_EDIT_DELETE_VERTEX, "頂点を削除(&V)", {}}, commit};
    default: break;
  }
  std::vector<ui::MenuItem> items = {
      {ID_VIEW_FIT, "全体を表示(&F)", {}},
      {ID_VIEW_ONE_TO_ONE, "1:1表示(&1)", {}},
      {ID_VIEW_ZOOM_OUT, "縮小(&D)", {}},
      {ID_VIEW_ZOOM_IN, "拡大(&M)", {}},
      {0, "", {}},
  };
  // The temporary list lives until the loop ends, so its items can be moved out instead of copied.
  for (ui::MenuItem& item : PageItems()) items.push_back(std::move(item));
  if (id == 109) {
    // Both inserts go to the front, so they are made in reverse: the separator first, then the
    // confirm item that ends up above it.
    items.insert(items.begin(), ui::MenuItem{0, "", {}});
    items.insert(items.begin(), commit);
  }
  return items;
}

// ---- what the editing operations and the Tool-menu commands fill in -----------------------------

void CQUILLARNView::CommitEdit(CVEdit* edit) {
  // The edit belongs to this method from here on, which is why callers pass
  // currentEdit_.release(): it ends either in the page's list or in DiscardEdit. Callers must not
  // use the pointer afterwards.
  if (!edit) return;
  CQUILLARNDoc* doc = GetDocument();
  const bool page = doc && doc->HasCurrentDib();
  // Cut, copy and select area hand their area over to the clipboard when they lie on the image.
  if (page && edit->copiesToClipboard && edit->onImage) CopyEditToClipboard(edit);
  // Copying and selecting an area change nothing of the image: they never enter the list.
  if (!page || editKind_ == 2 || editKind_ == 15) {
    DiscardEdit(edit);
  } else {
    // Set before AddEdit, as the list is about to own it. If AddEdit refuses, DiscardEdit looks
    // for the edit in each page's list, doesn't find it, clears the mark and deletes it.
    edit->committed = 1;
    if (!doc->AddEdit(edit)) DiscardEdit(edit);
  }
  // The page's image kept for the Tool-menu undo goes: the edit comes after it.
  if (page) doc->ReplaceCurrentPageDib(nullptr, -1);
  Invalidate(false);
}

void CQUILLARNView::TruncateRedoEdits() {
  if (CQUILLARNDoc* doc = GetDocument(); doc && doc->GetPageCount() > 0) doc->TruncateRedo();
}

void CQUILLARNView::DeleteCurrentEdit() {
  if (currentEdit_) {
    // An operation re-opened from the page's list belongs to the list: it is taken out there.
    DiscardEdit(currentEdit_.release());
    // Rub-out and brush (5 and 6) have the whole view repainted with its background. The test has
    // to come before editKind_ is cleared.
    if (editKind_ == 5 || editKind_ == 6) Invalidate(true);
  }
  editKind_ = 0;
  ClipCursorToView(FALSE);
  if (IsCreated()) UpdateWindow();
  if (IViewHost* host = Host(); host && host->IsPaletteToolShown()) host->RefreshPaletteTool(this);
}

// ---- the current edit operation -----------------------------------------------------------------

void CQUILLARNView::TakeNextEdit(CVEdit* next) {
  // Takes ownership, also of null, which leaves the view without an operation. With a valid page
  // the new operation starts in the page's current colours; otherwise it keeps its own.
  currentEdit_.reset(next);
  CQUILLARNDoc* doc = GetDocument();
  if (!next || !doc || doc->GetCurrentPage() < 0 || doc->GetCurrentPage() >= doc->GetPageCount()) return;
  const CPageInfo& page = doc->GetPage(doc->GetCurrentPage());
  next->SetForegroundValue(page.m_nForeValue);
  next->SetBackgroundValue(page.m_nBackValue);
  next->SetFrameColorValue(page.m_nFrameValue);
}

// A finished operation gives way to the next one (null: none could be made).
void CQUILLARNView::FinishEdit(CVEdit* next) {
  // The successor must already exist, because CommitEdit may delete the operation it was made
  // from. Without a successor the finished edit is still committed and only the tool ends.
  // editKind_ otherwise stays, so the tool remains active.
  CommitEdit(currentEdit_.release());
  if (!next) {
    ui::ShowMessage(kIdsNoWorkMemory, ui::MB_ICONEXCLAMATION);
    editKind_ = 0;
    return;
  }
  TakeNextEdit(next);
}

// Goes back one step in the current operation, which must not be null. StepBack's result decides:
// 2 keeps the old operation in any kind. For a text, 1 starts afresh without the settings dialog
// and other results show it. For a leader, 1 starts afresh and other results end the tool. Other
// kinds go on while the result is above 0.
void CQUILLARNView::EscapeEdit() {
  CVEdit* old = currentEdit_.get();
  auto showCursor = [this](CVEdit* e) {
    e->SetCursorById(e->GetCursorId());
    // A cursor id of 0 means the operation shows none of its own, so the arrow is set.
    if (IsCreated()) ui::SetCursor(*this, e->GetShownCursorId() ? uint32_t(e->GetShownCursorId()) : uint32_t(ui::IDC_ARROW));
  };
  // The fresh operation of the same kind takes the old one's colour values and its place: a text
  // re-opened from the page's list is replaced there, any other old operation discarded.
  auto takeOver = [this, old](CVEdit* fresh) {
    // Copied while old still exists; DiscardEdit below may delete it.
    fresh->SetForegroundValue(old->foreValue);
    fresh->SetBackgroundValue(old->backValue);
    fresh->SetFrameColorValue(old->frameValue);
    CQUILLARNDoc* doc = GetDocument();
    // Released before old changes hands, so that the reset at the end doesn't delete an operation
    // that has already been replaced or discarded.
    currentEdit_.release();
    if (editKind_ == kEditText && old->committed && doc && doc->HasCurrentDib() && doc->ReplaceEdit(old, fresh)) {
      // Marks the fresh text as owned by the list, so a later DiscardEdit removes it there instead
      // of simply deleting it.
      fresh->committed = 1;
    } else {
      DiscardEdit(old);
    }
    currentEdit_.reset(fresh);
  };
  if (editKind_ == kEditText) {
    const int r = old->StepBack();
    if (r == 2) return showCursor(old);
    CVEdit* fresh = old->CreateNext(this);
    if (!fresh) {
      ui::ShowMessage(kIdsNoWorkMemory, ui::MB_ICONEXCLAMATION);
      return DeleteCurrentEdit();
    }
    if (r != 1) {
      // The dialog may lie outside the view, so the cursor must be free to reach it.
      ClipCursorToView(FALSE);
      dialogRunning_ = TRUE;
      const BOOL ok = fresh->EditSettings();
      dialogRunning_ = FALSE;
      if (!ok) {
        // Nothing owns the fresh operation yet. Cancelling the dialog therefore deletes it here,
        // and the old text stays current.
        delete fresh;
        return showCursor(old);
      }
      ClipCursorToView(TRUE);
    }
    if (fresh->shape) fresh->shape->SetPlaced(TRUE);
    takeOver(fresh);
    return showCursor(fresh);
  }
  if (editKind_ == kEditLeader) {
    const int r = old->StepBack();
    if (r == 2) {
      ClipCursorToView(TRUE);
      return showCursor(old);
    }
    ClipCursorToView(FALSE);
    if (r == 1) {
      // If no successor can be made, control falls through and the leader tool ends as for the
      // other results.
      if (CVEdit* fresh = old->CreateNext(this)) {
        takeOver(fresh);
        return showCursor(fresh);
      }
    }
    DeleteCurrentEdit();
    if (IsCreated()) ui::SetCursor(*this, ui::IDC_ARROW);
    return;
  }
  if (old->StepBack() > 0) return showCursor(old);
  DeleteCurrentEdit();
  if (IsCreated()) ui::SetCursor(*this, ui::IDC_ARROW);
}

// ---- mouse --------------------------------------------------------------------------------------

void CQUILLARNView::OnLButtonDown(uint32_t flags, POINT pt) {
  CZoomView::OnLButtonDown(flags, pt);
  leftButtonDown_ = TRUE;
  // While the right button holds the capture, it is left alone here and in OnLButtonUp.
  if (!rightCaptured_) SetCapture();
  const POINT p = ClientToImage(pt.x, pt.y);
  // The loupe and the pan take the click for themselves, so neither the tool nor the edit
  // operation sees it. A running zoom drag refuses them.
  if (loupeMode_ || panMode_) {
    if (GetZoomDragState()) {
      if (GetCapture() == this) ReleaseCapture();
      Refuse();
    } else if (loupeMode_) {
      if (ShowLoupe(p)) ClipCursorToView(TRUE);
    } else {
      // Kept in client coordinates, the same as the point OnMouseMove hands to PanTo.
      panAnchor_ = pt;
      panDragging_ = TRUE;
      ClipCursorToView(TRUE);
    }
    return UpdateMagnifierAt(p);
  }
  // The tool receives image coordinates while the edit operation below receives client
  // coordinates; don't swap p and pt.
  if (toolState_) ToolOnLButtonDown(flags, p);
  if (currentEdit_) {
    const bool band = GetZoomDragState() && !overlaysHidden_;
    // Takes the zoom band off before the operation draws; the second call further down puts it
    // back. Both depend on the same flag, so the calls stay paired.
    if (band) DrawZoomRect();
    // True means that the click lies beyond the current operation: it is finished, and a successor
    // takes over.
    if (currentEdit_->OnLButtonDown(flags, pt.x, pt.y)) {
      // Made before the current operation is committed or discarded, since CreateNext is called on
      // it.
      CVEdit* next = editKind_ == kEditLeader ? CreateLeaderEdit() : currentEdit_->CreateNext(this);
      if (currentEdit_->IsDrawn()) {
        CommitEdit(currentEdit_.release());
      } else {
        DiscardEdit(currentEdit_.release());
        CQUILLARNDoc* doc = GetDocument();
        // Discarding an undrawn operation may leave the document with no change at all, so the
        // modified flag is cleared when neither an edit nor a page change remains.
        if (doc && !doc->IsAnyPageEdited() && !doc->m_bPagesChanged) doc->SetModifiedFlag(FALSE);
      }
      if (!next) {
        ui::ShowMessage(kIdsNoWorkMemory, ui::MB_ICONEXCLAMATION);
        editKind_ = 0;
      } else if (editKind_ == kEditText) {
        // Brought up to date first, because the settings dialog holds this method up until it
        // closes.
        UpdateMagnifierAt(p);
        dialogRunning_ = TRUE;
        const BOOL ok = next->EditSettings();
        dialogRunning_ = FALSE;
        if (ok) {
          ClipCursorToView(TRUE);
          if (next->shape) next->shape->SetPlaced(TRUE);
        } else {
          // Cancelling the settings ends the text tool; the previous text has already been
          // committed or discarded.
          delete next;
          next = nullptr;
          editKind_ = 0;
        }
      }
      if (next) {
        TakeNextEdit(next);
        // The same click also begins the new figure, so one press ends the old one and starts the
        // next. A text is left out: its dialog has just run and its shape is already set as
        // placed.
        if (editKind_ != kEditText) currentEdit_->OnLButtonDown(flags, pt.x, pt.y);
        // New drawing starts here, so edits that were undone can no longer be redone.
        TruncateRedoEdits();
        if (editKind_ == kEditPickColor && mainFrame_) mainFrame_->RefreshPaletteTool(this);
      }
    }
    if (band) DrawZoomRect();
  }
  UpdateMagnifierAt(p);
}

void CQUILLARNView::OnLButtonUp(uint32_t flags, POINT pt) {
  if (!rightCaptured_ && GetCapture() == this) ReleaseCapture();
  CZoomView::OnLButtonUp(flags, pt);
  leftButtonDown_ = FALSE;
  // Only one of loupe, pan and edit operation gets the release, in that order, matching the
  // priority in OnLButtonDown.
  if (loupeShown_) {
    EndLoupe();
    FreeClipUnlessBusy();
  } else if (panDragging_) {
    panDragging_ = FALSE;
    FreeClipUnlessBusy();
  } else if (currentEdit_ && currentEdit_->OnLButtonUp(flags, pt.x, pt.y)) {
    // The argument is evaluated before FinishEdit releases the operation, so CreateNext still runs
    // on a live object.
    FinishEdit(currentEdit_->CreateNext(this));
  }
  UpdateMagnifierAt(ClientToImage(pt.x, pt.y));
}

void CQUILLARNView::OnLButtonDblClk(uint32_t flags, POINT pt) {
  CZoomView::OnLButtonDblClk(flags, pt);
  if (currentEdit_) {
    const BOOL finished = currentEdit_->OnLButtonDblClk(flags, pt.x, pt.y);
    // A finishing double click commits and goes on with a successor, except for text on line.
    // There, a double click on an operation that is neither finished nor started calls
    // OnEditTextOnLine instead.
    if (finished && editKind_ != kEditTextOnLine) FinishEdit(currentEdit_->CreateNext(this));
    else if (!finished && editKind_ == kEditTextOnLine && !currentEdit_->IsStarted()) OnEditTextOnLine();
  }
  UpdateMagnifierAt(ClientToImage(pt.x, pt.y));
}

void CQUILLARNView::OnMouseMove(uint32_t flags, POINT pt) {
  CZoomView::OnMouseMove(flags, pt);
  // Stored in image coordinates, for the hit test, the colour under the mouse, the loupe, the tool
  // and the magnifier; the pan and the edit operation get the client point.
  lastMouse_ = ClientToImage(pt.x, pt.y);
  hitCode_ = HitTestMerge(lastMouse_.x, lastMouse_.y);
  if (hitCode_) PickColorUnderCursor(lastMouse_.x, lastMouse_.y);
  if (loupeShown_) {
    MoveLoupe(lastMouse_);
  } else if (panDragging_) {
    PanTo(pt);
  } else {
    if (toolState_) {
      SetToolState(toolState_);
      ToolOnMouseMove(flags, lastMouse_);
    }
    if (currentEdit_) currentEdit_->OnMouseMove(flags, pt.x, pt.y);
  }
  UpdateMagnifierAt(lastMouse_);
}

void CQUILLARNView::OnRButtonDown(uint32_t flags, POINT pt) {
  if (loupeShown_ || panDragging_ || RefuseDuringStroke()) return Refuse();
  rightCaptured_ = TRUE;
  ClipCursorToView(TRUE);
  CZoomView::OnRButtonDown(flags, pt);
  // With the left button down the capture was already taken by OnLButtonDown.
  if (!leftButtonDown_) SetCapture();
}

void CQUILLARNView::OnRButtonUp(uint32_t flags, POINT pt) {
  // Cleared even when the release is refused below, so that a later left release can give the
  // capture back.
  rightCaptured_ = FALSE;
  if (loupeShown_ || panDragging_ || RefuseDuringStroke()) return Refuse();
  if (!leftButtonDown_ && GetCapture() == this) ReleaseCapture();
  if (!KeepsClipOnRightUp(toolState_) && !EditShapeOpen()) ClipCursorToView(FALSE);
  if (IsEditInProgress() || IsToolBusy()) {
    if (GetZoomDragState()) {
      const RECT r = ZoomRect();
      // While an edit or tool is active, a band with no width or no height is dropped. A band with
      // some area passes on to the zoom below, so zooming works in the middle of an edit.
      if (r.right == r.left || r.bottom == r.top) {
        SetZoomDragState(0);
        DrawZoomRect();
      }
    }
    if (!GetZoomDragState()) {
      // The menu appears only for an existing shape that isn't being moved; otherwise the right
      // click has no further effect.
      if (currentEdit_ && currentEdit_->HasShape() && !currentEdit_->IsMoving()) OnContextMenu(ClientToScreen(pt));
      return;
    }
  }
  const bool band = GetZoomDragState() != 0;
  const RECT r = ZoomRect();
  // A click without a drag (the band a single point, or no band) raises the context menu.
  const bool click = !band || (r.right == r.left && r.bottom == r.top);
  {
    // The block ends the wait cursor before the context menu opens.
    ui::WaitCursor wait;
    HideOverlays(TRUE);
    // The zoom view ends the band by drawing it once more: it must be on the store for that.
    if (band) DrawZoomRect();
    CZoomView::OnRButtonUp(flags, pt);
    HideOverlays(FALSE);
  }
  if (click) return OnContextMenu(ClientToScreen(pt));
  RefreshBirdsEye();
  UpdateMagnifier();
}

// ---- keys ---------------------------------------------------------------------------------------

void CQUILLARNView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  // The bird's-eye view, if there is one, gets every key as well, before the view handles it.
  if (CBirdsEyeView* b = GetBirdsEyeView()) b->OnKeyDown(key, repeat, flags);
  CZoomView::OnKeyDown(key, repeat, flags);
  switch (key) {
    case ui::VK_ESCAPE: {
      ui::SetUserAbort(true);
      // One Escape acts on all that are active: it leaves the loupe or the pan, cancels the tool
      // step and steps the edit operation back.
      if (loupeMode_) {
        LeaveLoupe();
        ClipCursorToView(FALSE);
      } else if (panMode_) {
        LeavePan();
        ClipCursorToView(FALSE);
      }
      if (toolState_) CancelToolStep(FALSE);
      if (currentEdit_) EscapeEdit();
      if (!GetDocument() || !GetDocument()->IsBusy()) UpdateMagnifier();
      return;
    }
    case ui::VK_HOME:
      if (toolState_ == 5) {
        // Overlays are taken off with the old base point and come back with the new one.
        HideOverlays(TRUE);
        int& base = GetFrameOptions().cropBasePoint;
        // Steps through 0 to 4 and wraps: from 4, (4 + 1) % 5 gives 0. The value lives in the
        // frame options, not in this view.
        base = (base + 1) % 5;
        HideOverlays(FALSE);
      }
      return;
    default:
      ScrollByKey(key);
      return;
  }
}

// ---- cursor and context menu --------------------------------------------------------------------

bool CQUILLARNView::OnSetCursor(uint32_t hitTest, uint32_t message) {
  // 1 is the client area; the cursor over borders and scroll bars is left to the zoom view.
  if (hitTest != 1) return CZoomView::OnSetCursor(hitTest, message);
  uint32_t id = 0;
  if (loupeMode_) {
    id = kCursorLoupe;
  } else if (panMode_) {
    id = kCursorPan;
  } else if (currentEdit_ || toolState_) {
    switch (toolState_) {
      case 0:
        // toolState_ is 0 here, so the condition around the switch guarantees a current operation.
        // A tool in progress takes precedence over the operation's own cursor.
        currentEdit_->SetCursorById(currentEdit_->GetCursorId());
        id = currentEdit_->GetShownCursorId();
        break;
      case 5: id = ui::IDC_SIZEALL; break;
      case 21: id = toolPointPlaced_ ? kCursorToolPlaced : kCursorTool; break;
      case 23: id = kCursorPoint; break;
      default: id = kCursorTool; break;
    }
  }
  if (!id) return CZoomView::OnSetCursor(hitTest, message);
  ui::SetCursor(*this, id);
  return true;
}

void CQUILLARNView::OnContextMenu(POINT screen) {
  int id = 106;
  // The most specific menu wins: adding a vertex, then deleting one, then confirming a shape, and
  // the plain page menu (106) last.
  if (CanInsertEditVertex()) id = 110;
  else if (CanDeleteEditVertex()) id = 111;
  else if (currentEdit_ && currentEdit_->HasShape()) id = 109;
  lastContextMenu_ = id;
  ui::Route route{this};
  // Inside an MDI frame the chosen command travels the frame's route; without one it goes to this
  // view alone.
  if (ui::MdiChild* child = GetParentFrame())
    if (ui::MdiFrame* frame = child->GetMdiFrame()) route = frame->CommandRoute();
  ui::TrackPopupMenu(ContextMenu(id), screen, route);
}

// ---- colours ------------------------------------------------------------------------------------


void CQUILLARNView::SetEditColor(int value) {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || doc->GetCurrentPage() < 0 || doc->GetCurrentPage() >= doc->GetPageCount()) return;
  CPageInfo& page = doc->GetPage(doc->GetCurrentPage());
  // The frame colour follows every choice, whether the operation in hand uses the foreground or
  // the background.
  if (page.m_nFrameValue != value) {
    page.m_nFrameValue = value;
    if (currentEdit_) currentEdit_->ChangeFrameColor(value);
  }
  const BOOL fore = EditUsesForeground();
  // Refers to the page's own field, so the assignment below changes the page, from which
  // TakeNextEdit later colours new operations.
  int& slot = fore ? page.m_nForeValue : page.m_nBackValue;
  if (slot == value) return;
  slot = value;
  if (!currentEdit_) return;
  if (fore) currentEdit_->ChangeForeground(value);
  else currentEdit_->ChangeBackground(value);
  // For a copy or a paste, a new foreground value is passed on without repainting.
  if (fore && (editKind_ == kEditCopy || editKind_ == kEditPaste)) return;
  RECT b{0, 0, 0, 0};
  currentEdit_->GetBoundingRect(&b);
  const POINT tl = ImageToClient(POINT{b.left, b.top});
  const POINT br = ImageToClient(POINT{b.right, b.bottom});
  RECT r{tl.x - 10, tl.y - 10, br.x + 10, br.y + 10};
  NormalizeRect(r);
  InvalidateRect(&r, false);
}

int CQUILLARNView::HitTestMerge(int x, int y) const {
  img::CDib* dib = GetCurrentDib();
  // The right and bottom edges are excluded: with a width of 100, x = 99 gives 1 and x = 100 gives
  // 0. Without an image the result is 0.
  return dib && x >= 0 && y >= 0 && x < dib->GetWidth() && y < dib->GetHeight() ? 1 : 0;
}

void CQUILLARNView::PickColorUnderCursor(int x, int y) {
  // Tested first because this runs on each mouse move over the image, and the rendering below is
  // only worth doing while the colour tool is visible.
  if (!mainFrame_ || !mainFrame_->IsColorToolVisible()) return;
  CQUILLARNDoc* doc = GetDocument();
  if (!doc || doc->GetCurrentPage() < 0 || doc->GetCurrentPage() >= doc->GetPageCount()) return;
  // One pixel with exclusive right and bottom: (10, 5) gives {10, 5, 11, 6}. It is rendered
  // through the document, so the value includes the page's edits.
  const RECT one{x, y, x + 1, y + 1};
  std::unique_ptr<img::CDib> pixel;
  try {
    pixel = doc->RenderEditedImage(doc->GetCurrentPage(), &one, nullptr);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (!pixel) return;
  BYTE bytes[4] = {0, 0, 0, 0};
  if (pixel->GetRect(RECT{0, 0, 1, 1}, bytes, nullptr) == 0) return;
  switch (pixel->GetBitCount()) {
    // At one bit per pixel the leftmost pixel is the top bit of the byte, so 0x80 gives 1.
    case 1: doc->SetPickedValue((bytes[0] & 0x80) ? 1 : 0); break;
    case 8: doc->SetPickedValue(bytes[0]); break;
    // The first byte becomes the lowest: bytes 0x10, 0x20, 0x30 give 0x302010.
    default: doc->SetPickedValue(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16)); break;
  }
}

}  // namespace kelda

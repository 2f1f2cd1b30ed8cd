// The paste operation's life on the view: placing and moving the clip with the mouse, its drawing
// while it is placed, the steps back and inside the placed clip's history, finishing, the mirror
// sync, the next paste of the same clip and the paste into a new image document.

#include "edit/VEditPaste.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "app/FrameOptions.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEditArea.h"
#include "edit/VEditPasteDirect.h"
#include "image/Dib.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

namespace kelda {

namespace {

// Cursors before the first click and while the clip follows the mouse.
constexpr int kCursorWaiting = 4023, kCursorPlacing = 4025;

// A missing bitmap counts as empty, so PlaceClipAt without a clip gives a rectangle of no size at
// the given point.
SIZE SizeOf(const img::CDib* dib) { return dib ? SIZE{dib->GetWidth(), dib->GetHeight()} : SIZE{0, 0}; }

}  // namespace

bool CVEditPaste::failInverseRemap = false;
bool CVEditPaste::failSourceImages = false;
bool CVEditPaste::failRendering = false;

CVEditPaste::CVEditPaste(CQUILLARNView* owner) : CVEdit(owner) {
  progressTextId = 1516;
  failureMessageId = 1152;
  // In a rapid view the clip's picture isn't drawn while it follows the mouse, just its outline;
  // Draw tests this value. Without an owner the picture is shown.
  livePreview = owner && owner->IsRapidView() ? 0 : 1;
  if (owner)
    if (ui::Document* doc = owner->ui::View::GetDocument()) documentType_ = doc->GetDocType();
}

int CVEditPaste::GetCursorId() const {
  if (shape && shape->IsComplete()) return shape->GetCursorId();
  return IsStarted() ? kCursorPlacing : kCursorWaiting;
}

int CVEditPaste::GetClipBitCount() const { return clip ? clip->GetBitCount() : 0; }

// The point becomes the top left corner. A clip of 200 by 100 placed at (30, 40) has the bounds
// 30, 40, 230, 140. Both rectangles are set together so that the picture and its outline agree.
void CVEditPaste::PlaceClipAt(int x, int y) {
  if (!shape) return;
  const SIZE size = SizeOf(clip.get());
  shape->SetImageRect(x, y, size);
  shape->SetBoundRect(RECT{x, y, x + size.cx, y + size.cy});
}

// The new figure is made from this operation's shape kind even when it goes to another target, and
// the target's old shape survives if making it fails.
BOOL CVEditPaste::CreateShape(CVEdit* target) {
  if (!target) target = this;
  CVEditTool* figure = MakeAreaFigure(shapeKind, target);
  if (!figure) return FALSE;
  delete target->shape;
  target->shape = figure;
  return TRUE;
}

void CVEditPaste::UpdateDrawColors(BOOL preview) {
  if (!TakeRubberBandColors(preview)) CVEdit::UpdateDrawColors(preview);
}

// Marks the document modified once the clip is down. A press may start a move of a placed clip, so
// OnLButtonDown leaves a moving shape out; the release and the double click pass TRUE and mark it
// even then.
void CVEditPaste::MarkModifiedWhenPlaced(BOOL evenWhileMoving) {
  if (!shape || !shape->IsComplete() || (shape->IsMoving() && !evenWhileMoving)) return;
  IEditSite* site = Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && !doc->IsModified()) doc->SetModifiedFlag(TRUE);
}

BOOL CVEditPaste::OnLButtonDown(unsigned flags, int x, int y) {
  if (!shape || !clip || IsDrawn()) return FALSE;
  // TRUE from the shape ends the placing. The clip is finished before the caller hears of it, so
  // the caller gets an operation ready for committing.
  if (shape->OnLButtonDownPlace(flags, x, y, SizeOf(clip.get()))) {
    Finish();
    return TRUE;
  }
  MarkModifiedWhenPlaced();
  return FALSE;
}

BOOL CVEditPaste::OnMouseMove(unsigned flags, int x, int y) {
  return shape && clip ? shape->OnMouseMovePlace(flags, x, y, SizeOf(clip.get())) : FALSE;
}

BOOL CVEditPaste::OnLButtonUp(unsigned flags, int x, int y) {
  if (!shape || !clip) return FALSE;
  // The shape handles the release first, because the marking below depends on the complete flag it
  // leaves.
  const BOOL result = shape->OnLButtonUpPlace(flags, x, y, SizeOf(clip.get()));
  MarkModifiedWhenPlaced(TRUE);
  return result;
}

BOOL CVEditPaste::OnLButtonDblClk(unsigned flags, int x, int y) {
  if (!shape) return FALSE;
  const BOOL result = shape->OnLButtonDblClk(flags, x, y);
  MarkModifiedWhenPlaced(TRUE);
  return result;
}

void CVEditPaste::Draw(plat::HDC dc, const RECT* rect, CQUILLARNView*, BOOL applied) {
  if (!shape) return;
  IEditSite* site = Site();
  const BOOL changeColor = site ? site->GetEditColorOptions().changeDrawColor : FALSE;
  // A drawn clip or one at rest is shown in mode 2 when transparent and in mode 1 otherwise; a
  // clip still following the mouse uses mode 0, and only with live preview on.
  if (IsDrawn() || (shape->IsComplete() && !shape->IsMoving())) {
    DrawClip(dc, rect, nullptr, IsTransparent() ? 2 : 1);
    if (changeColor || shape->IsComplete()) shape->DrawShapeOutline(dc, rect, nullptr, TRUE, applied);
  } else if (IsStarted()) {
    if (livePreview == 1) DrawClip(dc, rect, nullptr, 0);
    shape->DrawShapeOutline(dc, rect, nullptr, TRUE, applied);
  }
}

void CVEditPaste::DrawPreview(int, plat::HDC dc, const RECT* rect, BOOL flag) {
  PageState page;
  // While the clip is being placed, the stored negative and mirror states follow the page. After
  // that they stay as recorded, and SyncMirrorState works from the difference.
  if (IsStarted() && ReadPage(&page)) {
    negativeState = page.negative ? 1 : 0;
    mirrorState = page.mirror ? 1 : 0;
  }
  Draw(dc, rect, view, flag);
}

// A drawn clip is reopened and gives 1. In the other states the clip is taken off the view and the
// result is -1, with no stage between as the line has.
int CVEditPaste::StepBack() {
  if (!shape) return -1;
  IEditSite* site = Site();
  if (shape->IsDrawn()) {
    shape->SetDrawn(FALSE);
    shape->SetDrawing(FALSE);
    shape->SetMoving(FALSE);
    shape->SetComplete(TRUE);
    shape->SetPlaced(FALSE);
    UpdateDrawColors(TRUE);
    return 1;
  }
  shape->ClearUndo();
  // A placed clip is removed by repainting its area, one still following the mouse by drawing the
  // preview again.
  if (shape->IsComplete()) EraseForStep();
  else if (IsStarted()) DrawPreview(0, site ? site->GetEditDC() : nullptr, nullptr, TRUE);
  // Has to follow the erasing, since EraseForStep sets the complete flag again before it returns.
  shape->SetComplete(FALSE);
  shape->SetDrawing(FALSE);
  if (site) site->ClipCursorToView(FALSE);
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  // Takes back the mark set by MarkModifiedWhenPlaced, unless the document has other changes to
  // keep.
  if (doc && !doc->IsAnyPageEdited() && !doc->m_bUnsavedChange && doc->IsModified()) doc->SetModifiedFlag(FALSE);
  return -1;
}

void CVEditPaste::EraseForStep() {
  IEditSite* site = Site();
  shape->DrawShapeOutline(site ? site->GetEditDC() : nullptr, nullptr, nullptr, TRUE, TRUE);
  if (!site) return;
  // With the flag off, a Draw during the repaint skips its branch for a placed clip, which would
  // put the picture straight back. The flag is restored afterwards, so this suits complete shapes
  // only.
  shape->SetComplete(FALSE);
  site->RepaintEditArea(shape->GetBoundRect());
  shape->SetComplete(TRUE);
}

void CVEditPaste::RedrawAfterStep() {
  IEditSite* site = Site();
  plat::HDC dc = site ? site->GetEditDC() : nullptr;
  DrawClip(dc, nullptr, nullptr, IsTransparent() ? 2 : 1);
  shape->DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
}

BOOL CVEditPaste::UndoShapeStep() {
  if (!shape || !shape->CanUndo()) return FALSE;
  // Erased before the step is undone, while the shape still has the bounds under which it was
  // shown.
  EraseForStep();
  if (shape->Undo() != 1) return FALSE;
  IEditSite* site = Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && doc->HasCurrentDib()) {
    // The page's colour is brought into line with the operation's after the step; UsesForeground
    // decides which of the two is written.
    if (UsesForeground()) doc->SetForegroundValue(foreValue);
    else doc->SetBackgroundValue(backValue);
    site->ShowEditColors();
  }
  RedrawAfterStep();
  return TRUE;
}

BOOL CVEditPaste::RedoShapeStep() {
  if (!shape || !shape->CanRedo()) return FALSE;
  // An incomplete shape is passed over because EraseForStep would leave it marked complete.
  if (shape->IsComplete()) EraseForStep();
  shape->Redo();
  IEditSite* site = Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && doc->HasCurrentDib()) {
    CPageInfo& record = doc->GetPage(doc->GetCurrentPage());
    if (site->EditUsesForeground()) record.m_nForeValue = foreValue;
    else record.m_nBackValue = backValue;
    site->ShowEditColors();
  }
  RedrawAfterStep();
  return TRUE;
}

// The order matters: the outline goes first, then colours and page state are refreshed, and then
// the transparent outside is rebuilt and the clip drawn from them.
BOOL CVEditPaste::Finish() {
  if (shape) shape->DeactivateAndErase();
  ReloadPageColors();
  UpdateDrawColors(TRUE);
  PageState page;
  const BOOL havePage = ReadPage(&page);
  if (havePage) {
    negativeState = page.negative ? 1 : 0;
    mirrorState = page.mirror ? 1 : 0;
  }
  // The outside of a transparent clip is made equal to the key whether or not it is drawn now.
  if (IsTransparent() && mask && clip) RebuildTransparentOutside();
  onImage = 0;
  if (shape && havePage) {
    const RECT b = shape->GetBoundRect();
    // Measures how much of the clip lies on the page. On a page 1,000 wide, a clip from 990 to
    // 1190 overlaps by 10; starting at 1000 it overlaps by 0, and onImage stays 0.
    const int w = std::min<int>(b.right, page.width) - std::max<int>(b.left, 0);
    const int h = std::min<int>(b.bottom, page.height) - std::max<int>(b.top, 0);
    if (w >= 1 && h >= 1) {
      onImage = 1;
      IEditSite* site = Site();
      plat::HDC dc = site ? site->GetEditDC() : nullptr;
      DrawClip(dc, nullptr, nullptr, IsTransparent() ? 2 : 1);
      if (site && site->GetEditColorOptions().changeDrawColor) shape->DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    }
  }
  return TRUE;
}

// Mirrors the shape's rectangles when the page's mirror state has changed, and the clip with its
// companion bitmaps once it is complete. The new state is stored last, so a second call finds both
// equal and does nothing.
void CVEditPaste::SyncMirrorState() {
  PageState page;
  if (!ReadPage(&page)) return;
  const int pageMirror = page.mirror ? 1 : 0;
  if (pageMirror == (mirrorState ? 1 : 0)) return;
  if (shape) shape->UpdateMirroredRects();
  if (shape && shape->IsComplete())
    for (img::CDib* dib : {clip.get(), mask.get(), twin.get(), outsideMap.get()})
      if (dib) dib->ToggleMirror();
  mirrorState = pageMirror;
}

CVEdit* CVEditPaste::CreateNext(CQUILLARNView*) {
  CVEditPaste* next = CloneForView(view, transparent);
  if (next) next->editKind = editKind;
  return next;
}

BOOL CVEditPaste::PasteToNewDocument() {
  if (!clip) return FALSE;
  std::unique_ptr<img::CDib> copy;
  try {
    // A copy is handed over because the document takes ownership of its page, while this operation
    // keeps the clip for further pastes.
    copy = clip->Duplicate(nullptr);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  if (!copy) return FALSE;
  ui::DocumentType* type = documentType_;
  // Without an owner document to take the type from, the application's first registered type is
  // used.
  if (!type && ui::App() && !ui::App()->DocumentTypes().empty()) type = ui::App()->DocumentTypes().front().get();
  auto* mdi = dynamic_cast<ui::MdiFrame*>(ui::MainFrame());
  if (!type || !mdi) return FALSE;
  ui::WaitCursor wait;
  ui::Document* created = type->CreateNewDocument();
  auto* doc = dynamic_cast<CQUILLARNDoc*>(created);
  // A document without its page or its frame would stay open unseen: it goes again.
  if (!doc || !doc->InsertPage(0, std::move(copy), fileType, resolution)) {
    if (created) type->RemoveDocument(created);
    return FALSE;
  }
  IViewHost* host = GetViewHost();
  const std::string title = host ? host->GetNextUntitledName() : std::string();
  created->SetTitle(title);
  doc->SetTitle(title);
  // Counts the pasted page as unsaved. StepBack tests this flag, so undoing a later placement in
  // the new document can't clear its modified mark.
  doc->m_bUnsavedChange = TRUE;
  ui::MdiChild* child = type->CreateNewFrame(*mdi, *created);
  if (!child) {
    type->RemoveDocument(created);
    return FALSE;
  }
  if (GetFrameOptions().viewMaximize) mdi->MDIMaximize(*child);
  child->InitialUpdateFrame();
  return TRUE;
}

// Builds a paste that continues from another operation. Both pointers are taken over and freed on
// every failing path; on success the caller owns the result.
CVEdit* MakePasteOf(CVEdit& from, std::unique_ptr<CVEditPaste> paste, std::unique_ptr<img::CDib> area) {
  if (!paste || !area) return nullptr;
  paste->shapeKind = from.shapeKind;
  paste->editKind = from.editKind;
  paste->negativeState = from.negativeState;
  paste->mirrorState = from.mirrorState;
  // The source operation makes the figure, so the paste gets the same kind of outline as the area
  // it came from.
  if (!from.CreateShape(paste.get())) return nullptr;
  CVEdit::PageState page;
  IEditSite* site = from.Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && from.ReadPage(&page)) {
    // The document's colours are turned into pixel values through the page's own bitmap, so they
    // fit its format. Without a readable page the paste keeps the values it has.
    paste->SetForegroundValue(page.dib->ColorToValue(doc->GetForegroundColor()));
    paste->SetBackgroundValue(page.dib->ColorToValue(doc->GetBackgroundColor()));
  }
  RECT bound, update;
  from.GetBoundingRect(&bound);
  from.GetUpdateRect(&update);
  const std::vector<POINT> points = from.shape ? from.shape->GetPoints() : std::vector<POINT>{};
  if (!paste->SetSource(bound, update, points, std::move(area))) return nullptr;
  return paste.release();
}

CVEdit* CVEditCut::CreatePaste(img::CDib* area) {
  // Ownership is taken at once, so the bitmap is freed whichever way the call fails. A null paste
  // from the non-throwing new is handled in MakePasteOf.
  std::unique_ptr<img::CDib> owned(area);
  return MakePasteOf(*this, std::unique_ptr<CVEditPaste>(new (std::nothrow) CVEditPaste(view)), std::move(owned));
}

CVEdit* CVEditCopy::CreatePaste(img::CDib* area) {
  std::unique_ptr<img::CDib> owned(area);
  return MakePasteOf(*this, std::unique_ptr<CVEditPaste>(new (std::nothrow) CVEditPaste(view)), std::move(owned));
}

// Unlike the cut and copy forms, this narrows the selection to the page first and returns a paste
// that is already drawn. It gives null if less than one pixel of the selection lies on the page.
CVEdit* CVEditSelectArea::CreatePaste(img::CDib* area) {
  std::unique_ptr<img::CDib> owned(area);
  PageState page;
  if (!shape || !owned || !ReadPage(&page)) return nullptr;
  const RECT b = shape->GetBoundRect();
  const RECT meet{std::max<int>(b.left, 0), std::max<int>(b.top, 0), std::min<int>(b.right, page.width),
                  std::min<int>(b.bottom, page.height)};
  if (meet.right - meet.left < 1 || meet.bottom - meet.top < 1) return nullptr;
  // A selection from -20 to 100 becomes 0 to 100. It is set before MakePasteOf asks this operation
  // for its rectangles, and the selection's own shape stays narrowed afterwards.
  shape->SetBoundRect(meet);
  CVEdit* made =
      MakePasteOf(*this, std::unique_ptr<CVEditPaste>(new (std::nothrow) CVEditPasteDirect(view)), std::move(owned));
  if (!made) return nullptr;
  made->shape->SetComplete(FALSE);
  made->shape->SetMoving(FALSE);
  // Drawn but neither complete nor moving: the state that CVEditPaste::StepBack reopens for
  // changes.
  made->shape->SetDrawn(TRUE);
  // Puts the clip at the corner of the narrowed area, with the size taken from the clip itself.
  made->PlaceClipAt(meet.left, meet.top);
  return made;
}

}  // namespace kelda

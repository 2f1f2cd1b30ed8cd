/*
 * Carries out what page-editing operations have in common: keeping their shape, taking colours and
 * flags from the page, and running the shape's own undo and redo against the screen and the
 * document. Page access goes through ReadPage, which asks the view, so an operation without a view
 * or page keeps its present state. Changing a colour stores the value first, then refreshes the
 * drawing colours and records a step in the shape. Finish brings colours, flags and bounds up to
 * date with the page before the operation is committed.
 */
#include "edit/VEdit.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/EditCursors.h"
#include "image/Dib.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Prompter.h"

namespace kelda {

IEditSite::~IEditSite() = default;

// The view is set before the body runs because ReadPage reaches the page through it. During
// construction that call resolves to the version in this class, even if a derived operation
// overrides it. Without a page the colours stay 0.
CVEdit::CVEdit(CQUILLARNView* owner) : view(owner) {
  if (owner) editKind = owner->GetEditKind();
  // Every colour starts as the page image's colour of value 0.
  PageState page;
  if (ReadPage(&page) && page.dib) foreColor = backColor = frameColor = page.dib->ValueToColor(0);
}

// The shape belongs to the operation and goes with it; deleting a null shape does nothing.
CVEdit::~CVEdit() { delete shape; }

CVEdit* CVEdit::CreatePaste(img::CDib* area) {
  delete area;
  return nullptr;
}

IEditSite* CVEdit::Site() const { return view; }

// The caller's state is written only on success, and a page without an image counts as no page, so
// after TRUE the dib pointer can be used without another test.
BOOL CVEdit::ReadPage(PageState* state) const {
  IEditSite* site = Site();
  if (!site || !state) return FALSE;
  PageState page;
  if (!site->ReadEditPage(&page) || !page.dib) return FALSE;
  *state = page;
  return TRUE;
}

void CVEdit::ShowFailure(int id) {
  if (id == 0) id = failureMessageId;
  if (id == 0) return;
  if (IEditSite* site = Site()) site->ClipCursorToView(FALSE);
  ui::ShowMessage(static_cast<uint32_t>(id), ui::MB_OK);
}

BOOL CVEdit::IsStarted() const { return shape && (shape->IsDrawing() || shape->IsComplete()); }
BOOL CVEdit::HasShape() const { return shape && shape->IsComplete(); }
BOOL CVEdit::IsMoving() const { return shape && shape->IsMoving(); }
BOOL CVEdit::IsDrawn() const { return shape && shape->IsDrawn(); }

RECT* CVEdit::GetBoundingRect(RECT* rect) const {
  *rect = shape ? shape->GetBoundRect() : RECT{0, 0, 0, 0};
  return rect;
}

// Bounds drawn upwards are put in order first. A band of rows 100 to 200 and bounds of rows 150 to
// 260 give a reach of rows 150 to 200; rows that merely touch, or bounds of no width, give FALSE.
BOOL CVEdit::GetStripReach(RECT band, RECT* reach) const {
  RECT bound;
  GetBoundingRect(&bound);
  if (bound.top > bound.bottom) std::swap(bound.top, bound.bottom);
  const LONG top = std::max(band.top, bound.top), bottom = std::min(band.bottom, bound.bottom);
  if (top >= bottom || bound.left == bound.right) return FALSE;
  *reach = RECT{band.left, top, band.right, bottom};
  return TRUE;
}

RECT* CVEdit::GetUpdateRect(RECT* rect) const {
  *rect = shape ? shape->GetPrevRect() : RECT{0, 0, 0, 0};
  return rect;
}

void CVEdit::SetClipImage(std::unique_ptr<img::CDib> image) { image.reset(); }

// The list holds ascending columns that are read in pairs, each pair being one painted span.
void CVEditTool::ClipSpans(std::vector<int>& x, int left, int right) {
  if (x.empty()) return;
  size_t below = 0;
  while (below < x.size() && x[below] < left) ++below;
  x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(below));
  // An odd number of dropped columns means that left lies inside a span, which must then begin at
  // left. With left 5, the columns 2, 8, 12, 20 become 5, 8, 12, 20, while 2, 4, 8, 12 lose a
  // whole pair and become 8, 12.
  if (below % 2 == 1) x.insert(x.begin(), left);
  while (!x.empty()) {
    const int last = x.back();
    if (last > right) {
      x.pop_back();
      continue;
    }
    if (last == right) break;
    if (last == left) {
      x = x.size() == 1 ? std::vector<int>{left, right} : std::vector<int>{left, left};
      break;
    }
    x.push_back(right);
    break;
  }
}

int CVEdit::GetCursorId() const { return shape ? shape->GetDefaultCursorId() : 0; }

void CVEdit::UpdateDrawColors(BOOL preview) {
  PageState page;
  if (!ReadPage(&page)) return;
  const EditColorOptions options = Site()->GetEditColorOptions();
  if (IsStarted() && preview) {
    foreColor = options.changeDrawColor ? options.drawColor : page.dib->ValueToColor(foreValue);
    backColor = page.dib->ValueToColor(backValue);
    return;
  }
  // The colours are inverted when the page's negative flag no longer matches the one the operation
  // holds. An 8-bit page and a complete shape are exempt.
  const bool flip = page.bitCount != 8 && !HasShape() && (page.negative ? 1 : 0) != (negativeState ? 1 : 0);
  const COLORREF mask = flip ? 0xFFFFFF : 0;
  // The exclusive-or binds tighter than the conditional, so a fixed drawing colour is used as it
  // is and only the page's colour is inverted: 0x0000FF becomes 0xFFFF00.
  foreColor = options.changeDrawColor ? options.drawColor : page.dib->ValueToColor(foreValue) ^ mask;
  backColor = page.dib->ValueToColor(backValue) ^ mask;
}

BOOL CVEdit::TakeRubberBandColors(BOOL preview) {
  PageState page;
  if (!IsStarted() || !preview || !ReadPage(&page)) return FALSE;
  foreColor = Site()->GetEditColorOptions().rubberBandColor;
  backColor = page.dib->ValueToColor(backValue);
  return TRUE;
}

// The value is stored even when the operation does not paint with it; only one that does gets new
// colours and a new step in its shape's history.
void CVEdit::ChangeForeground(int value) {
  SetForegroundValue(value);
  if (!UsesForeground()) return;
  UpdateDrawColors(FALSE);
  if (shape) shape->RecordUndo();
}

void CVEdit::ChangeBackground(int value) {
  SetBackgroundValue(value);
  // The opposite test to ChangeForeground: an operation paints with one of the two values, so a
  // background change matters only when the foreground is not in use.
  if (UsesForeground()) return;
  UpdateDrawColors(FALSE);
  if (shape) shape->RecordUndo();
}

void CVEdit::ChangeFrameColor(int value) {
  SetFrameColorValue(value);
  if (!UsesFrameColor()) return;
  UpdateDrawColors(FALSE);
  if (shape) shape->RecordUndo();
}

void CVEdit::SetTransparent(BOOL on, int mode) {
  transparent = on && mode == 1;
  fillMode = 1;
}

void CVEdit::SetLineWidth(int width) {
  if (shape) shape->SetPenWidth(width);
}

int CVEdit::StepBack() {
  if (!shape) return -1;
  // The shape steps back first, because the test below asks whether anything is still started
  // after the step.
  const int result = shape->StepBack();
  IEditSite* site = Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  // Nothing of the document's own is left changed: a document read from a file is as it was read.
  if (doc && !IsStarted() && !doc->IsAnyPageEdited() && !doc->m_bUnsavedChange && doc->IsModified())
    doc->SetModifiedFlag(FALSE);
  return result;
}

namespace {

// The shape's area repainted without the shape, then the shape's own undo or redo.
void RepaintWithoutShape(CVEdit& edit, IEditSite& site) {
  CVEditTool* shape = edit.shape;
  const RECT bound = shape->GetBoundRect();
  // While the flag is off HasShape is false, so the repaint brings back the page without the
  // shape. The bounds were copied beforehand, and the flag must be on again before the history
  // step follows.
  shape->SetComplete(FALSE);
  site.RepaintEditArea(bound);
  shape->SetComplete(TRUE);
}

}  // namespace

BOOL CVEdit::UndoShapeStep() {
  if (!shape || !shape->CanUndo()) return FALSE;
  IEditSite* site = Site();
  plat::HDC dc = site ? site->GetEditDC() : nullptr;
  // The tracker is handled before Undo changes the geometry, as it must match what is on the
  // screen; the call at the end works with the restored geometry.
  shape->DrawTracker(dc);
  if (site) RepaintWithoutShape(*this, *site);
  if (shape->Undo() != 1) return FALSE;
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  // A document can only have come from a site, so site needs no test of its own in here.
  if (doc && doc->HasCurrentDib()) {
    if (UsesForeground()) doc->SetForegroundValue(foreValue);
    else doc->SetBackgroundValue(backValue);
    site->ShowEditColors();
  }
  shape->RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  shape->DrawTracker(dc);
  return TRUE;
}

BOOL CVEdit::RedoShapeStep() {
  if (!shape || !shape->CanRedo()) return FALSE;
  IEditSite* site = Site();
  plat::HDC dc = site ? site->GetEditDC() : nullptr;
  // A redo may bring back a shape that is not complete at the moment; then there is nothing on the
  // screen to take away first.
  if (HasShape()) {
    shape->DrawTracker(dc);
    if (site) RepaintWithoutShape(*this, *site);
  }
  shape->Redo();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && doc->HasCurrentDib()) {
    CPageInfo& record = doc->GetPage(doc->GetCurrentPage());
    if (site->EditUsesForeground()) record.m_nForeValue = foreValue;
    else record.m_nBackValue = backValue;
    site->ShowEditColors();
  }
  shape->RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  shape->DrawTracker(dc);
  return TRUE;
}

void CVEdit::StopMoving() {
  if (shape) shape->SetMoving(FALSE);
  if (IEditSite* site = Site()) site->ClipCursorToView(FALSE);
}

// The order matters: the page's values are reloaded before the colours are derived from them, and
// negativeState is renewed only after UpdateDrawColors had the chance to compare the old one with
// the page.
BOOL CVEdit::Finish() {
  if (shape) shape->Deactivate();
  ReloadPageColors();
  UpdateDrawColors(TRUE);
  PageState page;
  const BOOL havePage = ReadPage(&page);
  if (havePage) {
    negativeState = page.negative ? 1 : 0;
    mirrorState = page.mirror ? 1 : 0;
  }
  if (IEditSite* site = Site()) {
    SetTransparent(site->GetTransparentOn(), site->GetFillMode());
    transparencyValue = site->GetTransparencyValue();
  }
  onImage = 0;
  if (shape && havePage) {
    const RECT bound = shape->GetBoundRect();
    RECT meet = bound;
    meet.left = std::max(meet.left, decltype(meet.left)(0));
    meet.top = std::max(meet.top, decltype(meet.top)(0));
    meet.right = std::min(meet.right, decltype(meet.right)(page.width));
    meet.bottom = std::min(meet.bottom, decltype(meet.bottom)(page.height));
    // At least one pixel must remain on the page. On a page 100 wide, bounds from 90 to 130 are
    // cut to 90 to 100; bounds from 110 to 130 would become 110 to 100, so they are left as they
    // were and onImage stays 0.
    if (meet.right - meet.left >= 1 && meet.bottom - meet.top >= 1) {
      shape->SetBoundRect(meet);
      onImage = 1;
    }
  }
  return TRUE;
}

void CVEdit::SyncMirrorState() {
  PageState page;
  // Both flags are reduced to 0 or 1 before comparing. The new state is stored below, so a second
  // call for the same mirror does nothing.
  if (!shape || !ReadPage(&page) || (page.mirror ? 1 : 0) == (mirrorState ? 1 : 0)) return;
  shape->UpdateMirrorTwins();
  mirrorState = page.mirror ? 1 : 0;
}

uint32_t CVEdit::CursorShapeOf(int id) {
  // The program's own pictures are registered before their id is handed out. So 4015 comes back as
  // itself, 4037 becomes a system sizing cursor, and an id in neither group, such as 4003, gives
  // the cross.
  if (id == 4001 || id == 4002 || id == 4005 || (id >= 4009 && id <= 4021) || id == 4036) {
    RegisterEditCursors();
    return static_cast<uint32_t>(id);
  }
  switch (id) {
    case 4037: return ui::IDC_SIZEWE;
    case 4038: return ui::IDC_SIZENS;
    case 4039: return ui::IDC_SIZENESW;
    case 4040: return ui::IDC_SIZENWSE;
    case 4041: return ui::IDC_SIZEALL;
    default: return ui::IDC_CROSS;
  }
}

void CVEdit::SetCursorById(int id) { shownCursorId_ = static_cast<int>(CursorShapeOf(id)); }

BOOL CVEdit::InsertVertex(int x, int y) { return shape ? shape->InsertVertex(x, y) : TRUE; }

BOOL CVEdit::DeleteVertex() { return shape ? shape->DeleteVertex() : TRUE; }

void CVEdit::DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag) {
  if (shape) shape->SyncWithCursor(mode, 0);
  Draw(dc, rect, view, flag);
}

}  // namespace kelda

/*
 * Runs two mouse-driven edit operations on a view: a straight line set by two clicks, and a colour
 * picker. Each operation owns one shape, which keeps the points and the drawing, moving, complete
 * and drawn flags. Mouse events are passed on to that shape, and its answers and flags decide what
 * the operation does next. For the line, clicks lead from rubber band to complete to drawn, and
 * StepBack walks the same states in reverse. CreateShape has to have given an operation its shape
 * before input has any effect, since the mouse handlers answer FALSE without one.
 */
#include "edit/VEditLine.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolLine.h"
#include "edit/tools/VEditToolSelectColor.h"
#include "image/Dib.h"

namespace kelda {

CVEditLine::CVEditLine(CQUILLARNView* owner) : CVEditBrush(owner) {
  progressTextId = 0;
  failureMessageId = 0;
}

CVEditToolLine* CVEditLine::Line() const { return static_cast<CVEditToolLine*>(shape); }

// With points (10, 10) and (50, 20), a rubber band whose start alone is fixed gives (10, 10); once
// the second point is fixed or the line is complete the result is (50, 20).
void CVEditLine::GetStartPoint(POINT* point) const {
  if (!point) return;
  const std::vector<POINT> none;
  const std::vector<POINT>& pts = shape ? shape->GetPoints() : none;
  if ((shape && (shape->GetLastFixed() == 1 || shape->IsComplete())) && pts.size() >= 2) {
    *point = pts[1];
    return;
  }
  // The line shape asks before its first point for the reference of Shift snapping: none, (0, 0).
  *point = pts.empty() ? POINT{0, 0} : pts[0];
}

void CVEditLine::UpdateDrawColors(BOOL preview) {
  if (!TakeRubberBandColors(preview)) CVEdit::UpdateDrawColors(preview);
}

// Successive calls walk back one state at a time. The drawn test comes first, and reopening sets
// the complete flag, so the next call takes the complete branch and the one after that drops the
// rubber band.
int CVEditLine::StepBack() {
  CVEditToolLine* line = Line();
  if (!line) return -1;
  IEditSite* site = Site();
  if (line->IsDrawn()) {
    // A drawn line opens again for changes.
    line->SetLastFixed(0);
    line->SetDrawn(FALSE);
    line->SetDrawing(FALSE);
    line->SetMoving(FALSE);
    line->SetComplete(TRUE);
    UpdateDrawColors(TRUE);
    return 1;
  }
  // Placed after the drawn branch, so reopening a drawn line leaves the shape's undo steps alone.
  line->ClearUndo();
  if (line->IsComplete()) {
    // Back to the rubber band: the end point on the cursor again.
    const RECT bound = line->GetBoundRect();
    // The old bounds are taken before this, and the flag is cleared before the repaint, so a Draw
    // during the repaint no longer treats the line as complete.
    line->SetComplete(FALSE);
    if (site) site->RepaintEditArea(bound);
    std::vector<POINT> pts = line->GetPoints();
    // The clamp keeps a negative index from turning into a huge size_t. With index 0 fixed, next
    // is 1: an existing pts[1] is replaced, and a lone start point gets the cursor point appended.
    const size_t next = static_cast<size_t>(std::max(line->GetLastFixed(), 0)) + 1;
    const POINT end = line->CursorImagePoint();
    if (next < pts.size()) pts[next] = end;
    else pts.push_back(end);
    line->SetPoints(std::move(pts));
    line->SetDrawing(TRUE);
    line->SetDrawn(FALSE);
    line->SetComplete(FALSE);
    line->SetMoving(FALSE);
    line->SetTracker(nullptr);
    RECT square;
    line->GetPenRect(&square, end, line->GetPenWidth());
    // Read after SetPoints, then widened to take in the pen square at the cursor. A field ending
    // at 50 with a square ending at 60 gives a right edge of 61.
    const RECT grown = line->GetBoundField();
    line->SetBothRects(RECT{std::min(grown.left, square.left), std::min(grown.top, square.top),
                            std::max(grown.right, square.right + 1), std::max(grown.bottom, square.bottom + 1)});
    CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
    // Takes back the modified mark that OnLButtonDown set when the line was completed, but keeps
    // it if a page was edited or the document has other unsaved changes.
    if (doc && !doc->IsAnyPageEdited() && !doc->m_bUnsavedChange && doc->IsModified()) doc->SetModifiedFlag(FALSE);
    if (site) {
      // Drawn once the points and rectangles hold the new end, so that a second drawing repeats
      // the same band and removes it.
      DrawPreview(1, site->GetEditDC(), nullptr, TRUE);
      site->ClipCursorToView(TRUE);
    }
    return 2;
  }
  if (!line->IsDrawing()) return -1;
  // A rubber band is dropped: drawn once more, it is gone.
  if (site) DrawPreview(1, site->GetEditDC(), nullptr, TRUE);
  // Follows the erasing draw, which has to repeat the band from the points it was drawn with.
  line->Reset();
  if (site) site->ClipCursorToView(FALSE);
  return committed ? -1 : 1;
}

BOOL CVEditLine::Finish() {
  // Left as the stroke's empty finish, a line completed by a click beside it would never be
  // drawn and the view would drop it instead of committing it.
  if (shape && shape->IsComplete()) shape->Deactivate();
  return TRUE;
}

// The caller owns the result. The new line takes its transparency settings from the site rather
// than from this line, and is freed again if it can't get a shape.
CVEdit* CVEditLine::CreateNext(CQUILLARNView* owner) {
  std::unique_ptr<CVEditLine> next(new (std::nothrow) CVEditLine(owner ? owner : view));
  if (!next) return nullptr;
  if (IEditSite* site = next->Site()) {
    next->SetTransparent(site->GetTransparentOn(), site->GetFillMode());
    next->transparencyValue = site->GetTransparencyValue();
  }
  next->editKind = editKind;
  if (!CreateShape(next.get())) return nullptr;
  return next.release();
}

// A null target means this operation. The old shape is deleted only after the new one exists, so a
// failed allocation leaves the target as it was.
BOOL CVEditLine::CreateShape(CVEdit* target) {
  if (!target) target = this;
  auto* line = new (std::nothrow) CVEditToolLine(target);
  if (!line) return FALSE;
  delete target->shape;
  target->shape = line;
  return TRUE;
}

// The zoom pointer refers to the factor inside the same struct, so a ShapePlace must be used where
// it was filled: a copy would still point into the original.
void CVEditLine::PlaceShapes(const RECT* rect, BOOL applied, ShapePlace* place) const {
  *place = ShapePlace{};
  if (!applied || !rect || !view) return;
  place->factor = view->GetZoom();
  place->area = rect;
  place->zoom = &place->factor;
}

void CVEditLine::Draw(plat::HDC dc, const RECT* rect, CQUILLARNView*, BOOL applied) {
  if (!shape) return;
  ShapePlace at;
  PlaceShapes(rect, applied, &at);
  if (IsStarted()) {
    // A complete line at rest is rendered without feedback; one being drawn or moved gets it.
    const BOOL feedback = shape->IsComplete() && !shape->IsMoving() ? FALSE : TRUE;
    shape->RenderShape(dc, at.area, at.zoom, -1, applied, feedback);
    shape->DrawShapeOutline(dc, at.area, at.zoom, FALSE, applied);
  } else if (IsDrawn()) {
    shape->RenderShape(dc, at.area, at.zoom, -1, applied, FALSE);
  }
}

BOOL CVEditLine::OnLButtonUp(unsigned flags, int x, int y) { return shape ? shape->OnLButtonUp(flags, x, y) : FALSE; }

// The rubber band follows the mouse with no button down as well.
BOOL CVEditLine::OnMouseMove(unsigned, int x, int y) { return shape ? shape->OnMouseMove(1, x, y) : FALSE; }

BOOL CVEditLine::OnLButtonDown(unsigned flags, int x, int y) {
  if (!shape) return FALSE;
  if (!IsStarted()) {
    // The pen width is read from the view at the first click, so a later change of the view's
    // width isn't picked up here for a line already started.
    if (view) shape->SetPenWidth(view->GetLineWidth());
    return shape->OnLButtonDown(0, x, y);
  }
  // Clicks after the first go through the double-click handler. TRUE from it ends the line, which
  // is then finished here and reported to the caller.
  if (shape->OnLButtonDblClk(flags, x, y)) {
    Finish();
    return TRUE;
  }
  IEditSite* site = Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (shape->IsComplete() && !shape->IsMoving() && doc && !doc->IsModified()) doc->SetModifiedFlag(TRUE);
  return FALSE;
}

CVEdit* CVEditSelectColor::CreateNext(CQUILLARNView*) { return new (std::nothrow) CVEditSelectColor(view); }

BOOL CVEditSelectColor::CreateShape(CVEdit* target) {
  if (!target) target = this;
  auto* picker = new (std::nothrow) CVEditToolSelectColor(target);
  if (!picker) return FALSE;
  delete target->shape;
  target->shape = picker;
  return TRUE;
}

BOOL CVEditSelectColor::OnLButtonUp(unsigned flags, int x, int y) {
  return shape ? shape->OnLButtonUp(flags, x, y) : FALSE;
}

BOOL CVEditSelectColor::OnMouseMove(unsigned flags, int x, int y) {
  return shape ? shape->OnMouseMove(flags, x, y) : FALSE;
}

// The shape's answer is dropped. In CVEditLine a TRUE from the later clicks goes with a finished
// operation, while picking has to go on click after click.
BOOL CVEditSelectColor::OnLButtonDown(unsigned flags, int x, int y) {
  if (shape) shape->OnLButtonDown(flags, x, y);
  return FALSE;
}

BOOL CVEditSelectColor::OnLButtonDblClk(unsigned flags, int x, int y) {
  return shape ? shape->OnLButtonDblClk(flags, x, y) : FALSE;
}

}  // namespace kelda

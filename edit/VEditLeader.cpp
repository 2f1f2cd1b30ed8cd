/*
 * Draws, edits and burns in an arrow made of a tip, a knee and an end, using two cooperating
 * figures: a polyline and a head. Three clicks advance `phase` from 0 to 2 and then complete both
 * figures, StepBack walks the same states in reverse, and Finish clips the figures and readies
 * them for burning. CVEditLeader splits the points by pen width: at width 1 the line holds all
 * three, at other widths it holds knee and end while the head carries the tip. In the
 * CVEditLeader3 family the line holds all three at any width and the head is recomputed from its
 * first two. The two figures must agree on the knee, so code that moves one also updates the
 * other, usually between a band drawing that erases and one that redraws.
 */
#include "edit/VEditLeader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "app/FrameOptions.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolArrowHead1.h"
#include "edit/tools/VEditToolArrowHead2.h"
#include "edit/tools/VEditToolArrowLine.h"
#include "edit/tools/VEditToolLine.h"
#include "image/Dib.h"

namespace kelda {
namespace {

// Mouse flags given to the shapes: Shift may snap; the owner redraws (no tracker erase, no
// repaint, no final drawing by the shape).
constexpr unsigned kSnap = CVEditToolLine::kSnap;
constexpr unsigned kOwnerRedraws = CVEditToolLine::kOwnerRedraws;

// Zero width or height counts as empty, and so does an inverted rectangle, so callers need not
// normalise before testing.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) {
  // An empty side is ignored instead of merged, which lets loops start from {0,0,0,0} without
  // stretching the result to the origin: with {10,10,20,20} the union is {10,10,20,20}.
  if (Empty(a)) return b;
  if (Empty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Right and bottom edges are exclusive, so columns 0..10 and 10..20 do not meet. `out` is left
// untouched on failure, and callers that use it regardless must preset it.
bool Meet(const RECT& a, const RECT& b, RECT* out) {
  const RECT m{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (Empty(m)) return false;
  if (out) *out = m;
  return true;
}

// A missing figure contributes an empty rectangle, which Union drops, so the result is then the
// other figure's bounds alone.
RECT BoundOf(const CVEditTool* line, const CVEditTool* head) {
  return Union(line ? line->GetBoundRect() : RECT{0, 0, 0, 0}, head ? head->GetBoundRect() : RECT{0, 0, 0, 0});
}

RECT PrevOf(const CVEditTool* line, const CVEditTool* head) {
  return Union(line ? line->GetPrevRect() : RECT{0, 0, 0, 0}, head ? head->GetPrevRect() : RECT{0, 0, 0, 0});
}

// Null when the operation has no site.
plat::HDC EditDC(const CVEdit& edit) {
  IEditSite* site = edit.Site();
  return site ? site->GetEditDC() : nullptr;
}

// The figures' area repainted with both figures hidden.
void RepaintHidden(CVEdit& edit, CVEditTool* line, CVEditTool* head) {
  IEditSite* site = edit.Site();
  if (!site || !line) return;
  const RECT bound = BoundOf(line, head);
  const BOOL lineComplete = line->IsComplete(), lineMoving = line->IsMoving(), lineDrawing = line->IsDrawing();
  const BOOL headComplete = head ? head->IsComplete() : FALSE, headMoving = head ? head->IsMoving() : FALSE;
  const BOOL headDrawing = head ? head->IsDrawing() : FALSE;
  // With these flags cleared the leader no longer counts as started, so a repaint that comes back
  // into DrawLeader does not take the branch for a started figure. The six saved values must go
  // back right after the repaint, since clicks, moves and StepBack all choose their path by them.
  line->SetComplete(FALSE), line->SetMoving(FALSE), line->SetDrawing(FALSE);
  if (head) head->SetComplete(FALSE), head->SetMoving(FALSE), head->SetDrawing(FALSE);
  site->RepaintEditArea(bound);
  line->SetComplete(lineComplete), line->SetMoving(lineMoving), line->SetDrawing(lineDrawing);
  if (head) head->SetComplete(headComplete), head->SetMoving(headMoving), head->SetDrawing(headDrawing);
}

// The rubber-band forms (reversible): drawing twice erases.
void DrawBands(plat::HDC dc, CVEditTool* line, CVEditTool* head) {
  // Callers use this in pairs: once with the old points to erase, then again after changing them.
  // Changing a point, pen width or head size between drawing and erasing would leave remnants on
  // the screen.
  if (head) head->RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
  if (line) line->RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
}

// The final forms with their trackers.
void DrawFinal(plat::HDC dc, CVEditTool* line, CVEditTool* head) {
  if (head) head->RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  if (line) line->RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  if (head) head->DrawTracker(dc);
  if (line) line->DrawTracker(dc);
}

// Head then line: rubber bands while incomplete or dragged, else the final forms; then outlines.
void DrawLeader(const CVEdit& edit, plat::HDC dc, const RECT* area, const double* zoom, BOOL applied,
                CVEditTool* line, CVEditTool* head) {
  if (!line) return;
  if (edit.IsStarted()) {
    const BOOL band = !line->IsComplete() || edit.IsMoving() ? TRUE : FALSE;
    if (head) head->RenderShape(dc, area, zoom, -1, applied, band);
    line->RenderShape(dc, area, zoom, -1, applied, band);
    if (head) head->DrawShapeOutline(dc, area, zoom, FALSE, applied);
    line->DrawShapeOutline(dc, area, zoom, FALSE, applied);
  } else if (edit.IsDrawn()) {
    if (head) head->RenderShape(dc, area, zoom, -1, applied, FALSE);
    line->RenderShape(dc, area, zoom, -1, applied, FALSE);
  }
}

// The head's tip and knee, rebuilt.
void SetHeadLine(CVEditTool* head, POINT tip, POINT knee) {
  if (!head) return;
  // The tip becomes the head's start point and the knee its current point; other methods read them
  // back through GetStartPoint and GetCurrentPoint.
  head->SetLinePoints(tip, knee);
  head->SetLine(tip.x, tip.y, knee.x, knee.y);
}

// The head's size from the settings "Leader Height" and "Leader Width".
void TakeHeadSize(CVEditTool* head) {
  if (!head) return;
  const FrameOptions& o = GetFrameOptions();
  head->SetHeadSize(head->PageMmToPixels(o.leaderHeight), head->PageMmToPixels(o.leaderWidth));
}

// The head's new length and width in millimetres (0 or less: unchanged), stored as the settings.
void ResizeHead(CVEditTool* head, int width, int height) {
  if (!head) return;
  FrameOptions& o = GetFrameOptions();
  // Starting from the present size keeps whichever dimension is not given. `height` is the length
  // along the shaft and `width` the extent across it: a call with width 0 and height 5 stores 5 as
  // leaderHeight, converts it to pixels and leaves the across size and leaderWidth alone.
  int length = head->GetArrowLength(), across = head->GetArrowWidth();
  if (height > 0) {
    length = head->PageMmToPixels(height);
    o.leaderHeight = height;
  }
  if (width > 0) {
    across = head->PageMmToPixels(width);
    o.leaderWidth = width;
  }
  head->SetHeadSize(length, across);
  // The same tip and knee are set again so that the head is rebuilt at its new size without
  // moving.
  const POINT tip = head->GetStartPoint(), knee = head->GetCurrentPoint();
  head->SetLine(tip.x, tip.y, knee.x, knee.y);
}

// The line complete at `points` (from index `first` on), its current index `current`.
void PlaceLineAt(CVEditToolLine* line, const POINT* points, int first, int current) {
  // `points` must hold three entries: tip, knee, end. With `first` 0 all three are taken and
  // `current` is 1; with `first` 1 only knee and end are taken and `current` is 0. Either way the
  // current index names the knee.
  std::vector<POINT> pts(points + first, points + 3);
  line->SetPoints(pts);
  line->SetLastFixed(current);
  line->SetDrawing(FALSE);
  line->SetMoving(FALSE);
  line->SetDrawn(FALSE);
  line->SetComplete(TRUE);
  RECT bound{0, 0, 0, 0};
  for (const POINT& p : pts) {
    RECT square;
    // The bounds are built from pen squares, not bare points, so a wide stroke's edges around each
    // vertex are inside them.
    line->GetPenRect(&square, p, line->GetPenWidth());
    bound = Union(bound, square);
  }
  line->SetBothRects(bound);
  // Older steps are dropped and the placed state is recorded as the first one, so undo cannot go
  // back to before the placing. Points and bounds have to be set by now to be part of that step.
  line->ClearUndo();
  line->RecordUndo();
  line->CreateDrawFrame();
}

// The head complete at tip and knee, its size from the settings, one undo step, its tracker.
void PlaceHeadAt(CVEditTool* head, POINT tip, POINT knee) {
  head->SetDrawing(FALSE);
  head->SetMoving(FALSE);
  head->SetDrawn(FALSE);
  head->SetComplete(TRUE);
  // The size is set before the points, so that the head built by SetHeadLine already has the
  // configured length and width.
  TakeHeadSize(head);
  SetHeadLine(head, tip, knee);
  head->ClearUndo();
  head->RecordUndo();
  head->CreateDrawFrame();
}

// Ends both figures for committing (the base's finish over two figures).
BOOL FinishLeader(CVEdit& edit, CVEditTool* line, CVEditTool* head) {
  plat::HDC dc = EditDC(edit);
  if (head && head->IsComplete()) head->DrawTracker(dc);
  if (head) head->Deactivate();
  if (line) line->Deactivate();
  edit.ReloadPageColors();
  edit.UpdateDrawColors(TRUE);
  CVEdit::PageState page;
  const BOOL havePage = edit.ReadPage(&page);
  if (havePage) {
    // The leader takes the page's present negative and mirror states as its own. LeaderReach and
    // SyncHeadMirror later compare the page against this mirror state to see whether the page has
    // been flipped since.
    edit.negativeState = page.negative ? 1 : 0;
    edit.mirrorState = page.mirror ? 1 : 0;
  }
  if (IEditSite* site = edit.Site()) {
    edit.SetTransparent(site->GetTransparentOn(), site->GetFillMode());
    edit.transparencyValue = site->GetTransparencyValue();
  }
  // Without a page the image rectangle is empty, so nothing meets it: both figures' bounds become
  // empty and onImage ends up 0.
  const RECT image = havePage ? RECT{0, 0, page.width, page.height} : RECT{0, 0, 0, 0};
  for (CVEditTool* figure : {line, head}) {
    if (!figure) continue;
    RECT meet{0, 0, 0, 0};
    // `meet` is preset to zeros because Meet leaves it alone on failure; a figure wholly off the
    // page thus gets empty bounds instead of stale ones.
    Meet(figure->GetBoundRect(), image, &meet);
    figure->SetBoundRect(meet);
  }
  RECT bound;
  edit.GetBoundingRect(&bound);
  // Decided from the clipped bounds of both figures, so one of them on the page is enough. On a
  // page 1000 pixels wide a leader lying between x 1200 and 1300 gives 0 and is not drawn, yet the
  // function still returns TRUE.
  edit.onImage = Meet(bound, image, nullptr) ? 1 : 0;
  if (edit.onImage) {
    if (head) head->RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
    if (line) line->RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  }
  return TRUE;
}

// After an undo or redo: the restored colour back on the page and the colour tool.
void WriteBackColors(CVEdit& edit) {
  IEditSite* site = edit.Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (!doc || !doc->HasCurrentDib()) return;
  // Only the colour this kind of operation paints with is written back; the document's other
  // colour stays as the user set it.
  if (edit.UsesForeground()) doc->SetForegroundValue(edit.foreValue);
  else doc->SetBackgroundValue(edit.backValue);
  site->ShowEditColors();
}

// Marks a document that was read unchanged as unmodified again once its only edit is undone.
void ClearModifiedIfUnedited(CVEdit& edit) {
  IEditSite* site = edit.Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && !doc->IsAnyPageEdited() && !doc->m_bUnsavedChange && doc->IsModified()) doc->SetModifiedFlag(FALSE);
}

void MarkModified(CVEdit& edit) {
  IEditSite* site = edit.Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && !doc->IsModified()) doc->SetModifiedFlag(TRUE);
}

// The cursor position in image pixels.
POINT CursorImage(const CVEditToolLine* line) { return line ? line->CursorImagePoint() : POINT{0, 0}; }

// A finished leader made complete and editable again: both figures active, the line's current
// index `current`, the tracker in the foreground colour.
int Reopen(CVEdit& edit, CVEditToolLine* line, CVEditTool* head, int current) {
  for (CVEditTool* figure : {static_cast<CVEditTool*>(line), head}) {
    // Both figures must exist here, as the loop does not test for null. StepBack callers share the
    // result codes: 1 from here, 2 when a point follows the cursor again, -1 when there is nothing
    // to step back from.
    figure->SetDrawn(FALSE);
    figure->SetDrawing(FALSE);
    figure->SetMoving(FALSE);
    figure->SetComplete(TRUE);
  }
  // `current` is the knee's index, which differs with the line's layout; ReopenEnd takes the
  // vertex after it as the end.
  line->SetLastFixed(current);
  edit.UpdateDrawColors(TRUE);
  // An existing tracker is kept and merely recoloured; one is created only if the line has none.
  if (!line->GetTracker()) line->CreateDrawFrame();
  if (line->GetTracker()) line->GetTracker()->color = edit.foreColor;
  return 1;
}

// A complete leader back to placing its end: the end on the cursor, both figures started again.
int ReopenEnd(CVEdit& edit, CVEditToolLine* line, CVEditTool* head) {
  plat::HDC dc = EditDC(edit);
  line->DrawTracker(dc);
  head->DrawTracker(dc);
  // The finished forms are wiped while the figures still have their old bounds, because the
  // repaint area is computed from those bounds.
  RepaintHidden(edit, line, head);
  std::vector<POINT> pts = line->GetPoints();
  // The end is the vertex after the knee: index 2 when the line holds tip, knee and end (last
  // fixed 1), index 1 when it holds knee and end (last fixed 0). The max keeps a negative index
  // from turning into a huge size_t.
  const size_t next = static_cast<size_t>(std::max(line->GetLastFixed(), 0)) + 1;
  const POINT end = CursorImage(line);
  // A list that stops at the knee gets the cursor appended as its end.
  if (next < pts.size()) pts[next] = end;
  else pts.push_back(end);
  line->SetPoints(std::move(pts));
  // Phase 2 makes the next click the one that completes the leader.
  edit.phase = 2;
  line->SetDrawing(TRUE);
  line->SetComplete(FALSE);
  line->SetMoving(FALSE);
  RECT square;
  line->GetPenRect(&square, end, line->GetPenWidth());
  // The end's new pen square is added to the bounds the line already has; they are not recomputed
  // from the points.
  line->SetBothRects(Union(line->GetBoundField(), square));
  head->SetDrawing(TRUE);
  head->SetComplete(FALSE);
  head->SetMoving(FALSE);
  line->SetTracker(nullptr);
  // Completing the leader by a click marks the document modified, so going back to an unfinished
  // leader may have to take that mark off again.
  ClearModifiedIfUnedited(edit);
  // The bands must be on the screen when this returns, because the next mouse move starts from a
  // drawn band.
  DrawBands(dc, line, head);
  return 2;
}

// The line's current vertex to the cursor, the vertex after it dropped, the index lowered: the
// knee follows the mouse again. The cursor's image point.
POINT ReopenKnee(CVEditToolLine* line) {
  // With points {tip, knee, end} and last fixed 1, vertex 1 takes the cursor, the list shrinks to
  // two points and last fixed becomes 0. If the index is below 1 or past the list the line is left
  // as it is, but the cursor is still returned for the head.
  std::vector<POINT> pts = line->GetPoints();
  const int current = line->GetLastFixed();
  const POINT cursor = CursorImage(line);
  if (current >= 1 && static_cast<size_t>(current) < pts.size()) {
    pts[static_cast<size_t>(current)] = cursor;
    pts.resize(static_cast<size_t>(current) + 1);
    line->SetPoints(std::move(pts));
    line->SetLastFixed(current - 1);
  }
  return cursor;
}

// A colour change the figures can undo: a step in both.
void RecordColour(CVEdit& edit, CVEditTool* line, CVEditTool* head) {
  // Colours are updated before recording so that the new step holds them. Both figures record,
  // which moves their undo positions on together.
  edit.UpdateDrawColors(FALSE);
  if (head) head->RecordUndo();
  if (line) line->RecordUndo();
}

// The head's mirror twins follow the page before the base takes the page's mirror state.
void SyncHeadMirror(CVEdit& edit, CVEditTool* head) {
  CVEdit::PageState page;
  // Both states are reduced to 0 or 1 before comparing, so different nonzero values do not count
  // as a change. The twins are updated only on a real difference; once the base has copied the
  // page's state, that difference can no longer be seen.
  if (head && edit.ReadPage(&page) && (page.mirror ? 1 : 0) != (edit.mirrorState ? 1 : 0)) head->UpdateMirrorTwins();
}

// The next operation of class T on `view` with the view's transparency and this kind.
template <class T>
CVEdit* NextOf(const CVEdit& from, CQUILLARNView* view) {
  // The unique_ptr frees the new operation if its shapes cannot be made; on success ownership
  // passes to the caller. A null `view` falls back to the one `from` belongs to.
  std::unique_ptr<T> next(new (std::nothrow) T(view ? view : from.view));
  if (!next) return nullptr;
  if (IEditSite* site = next->Site()) {
    next->SetTransparent(site->GetTransparentOn(), site->GetFillMode());
    next->transparencyValue = site->GetTransparencyValue();
  }
  next->editKind = from.editKind;
  // Null makes the new operation the target of its own CreateShape, so the figures belong to it
  // and not to `from`.
  if (!next->CreateShape(nullptr)) return nullptr;
  return next.release();
}

// A new line shape on `target`; FALSE when it cannot be made.
bool MakeLine(CVEdit* target) {
  // The new line is allocated before the old one is deleted, so on failure the target keeps the
  // shape it had.
  auto* line = new (std::nothrow) CVEditToolLine(target);
  if (!line) return false;
  delete target->shape;
  target->shape = line;
  return true;
}

// The pixels a filled head may paint: its vertex box, whose far edges the spans reach as well
// (on the left while the page is mirrored).
RECT FillBounds(const CVEditTool* head) {
  RECT r = head->GetBoundRect();
  // A vertex box of {10,10,20,20} becomes {9,10,21,21}. The top does not grow, as only the far
  // edges are exceeded.
  r.left -= 1, r.right += 1, r.bottom += 1;
  return r;
}

// The part of a band the leader's burn may change: its bounds with the filled head's far pixels
// and a pixel more for the mirrored figure's rounding, on the twin columns as well while the page's
// mirror differs from the leader's.
BOOL LeaderReach(const CVEdit& edit, const RECT& band, RECT* reach) {
  RECT bound;
  edit.GetBoundingRect(&bound);
  // Corners may come in either order, so they are sorted before the padding, which assumes left
  // and top are the smaller values.
  if (bound.left > bound.right) std::swap(bound.left, bound.right);
  if (bound.top > bound.bottom) std::swap(bound.top, bound.bottom);
  if (bound.left == bound.right) return FALSE;
  // One pixel more on each side than the filled head needs: {100,50,200,80} becomes
  // {98,49,202,82}. A reach that is too small would leave pixels the burn changes outside the
  // reported area.
  bound = RECT{bound.left - 2, bound.top - 1, bound.right + 2, bound.bottom + 2};
  // Bands above or below the leader are rejected first, as mirroring changes columns but not rows;
  // the page need not be read for them.
  if (bound.bottom <= band.top || bound.top >= band.bottom) return FALSE;
  CVEdit::PageState page;
  // On a page 1000 wide, padded columns 98..202 have their twin at 798..902. The union reaches
  // from 98 to 902, so it also takes in the untouched columns between the two.
  if (edit.ReadPage(&page) && (page.mirror ? 1 : 0) != (edit.mirrorState ? 1 : 0))
    bound = Union(bound, RECT{page.width - bound.right, bound.top, page.width - bound.left, bound.bottom});
  return Meet(bound, band, reach) ? TRUE : FALSE;
}

// The strip holds something of the leader (its bounds with the filled head's far pixels).
bool Reaches(const CVEdit& edit, const RECT& strip) {
  RECT bound;
  // Uses the same padding as FillBounds but over both figures. A tighter test would skip a strip
  // that holds just the far row or column of the filled head.
  edit.GetBoundingRect(&bound);
  bound.left -= 1, bound.right += 1, bound.bottom += 1;
  return Meet(bound, strip, nullptr);
}

// The head filled into one strip through the masked strip rasteriser.
void FillHeadStrip(CVEdit& edit, CVEditTool* head, BYTE* rows, img::CDib* image, RECT strip, int frame,
                   const RGBQUAD* palette) {
  RECT meet;
  if (!head || !Meet(FillBounds(head), strip, &meet)) return;
  // The rasteriser gets strip-relative coordinates: a head starting at page row 130 in a strip
  // whose top is 128 gives row 2.
  const RECT range{meet.left - strip.left, meet.top - strip.top, meet.right - strip.left, meet.bottom - strip.top};
  edit.RenderMaskedStrip(rows, nullptr, strip, range, edit.ColorToPixelValue(image, edit.foreColor),
                         edit.ColorToPixelValue(image, edit.backColor), frame, head->GetPenWidth(), palette, 0, head);
}

// A leader with a filled head burnt into one strip: the head filled, then the line stroked.
BOOL RenderFilledStrip(CVEditBrush& edit, CVEditTool* head, BYTE* rows, img::CDib* image, RECT strip) {
  // A strip the leader does not touch is a success with nothing to paint, hence TRUE.
  if (!image || !Reaches(edit, strip)) return TRUE;
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  // The render colours have to be refreshed before the conversions to pixel values below, which
  // read foreColor, backColor and frameColor.
  edit.UpdateRenderColors();
  FillHeadStrip(edit, head, rows, image, strip, edit.ColorToPixelValue(image, edit.frameColor), palette.data());
  edit.RenderStroke(rows, strip, edit.ColorToPixelValue(image, edit.foreColor),
                    edit.ColorToPixelValue(image, edit.backColor), palette.data(), nullptr);
  return TRUE;
}

// The head filled into `image` (holding `area` of the page) through the copy rasteriser.
void FillHeadImage(CVEdit& edit, CVEditTool* head, img::CDib* image, const RECT* given, COLORREF frame) {
  if (!head || !image) return;
  // A null area means the image holds the page from its origin on. A given area may have its
  // corners swapped, so it is sorted before use.
  RECT area = given ? *given : RECT{0, 0, image->GetWidth(), image->GetHeight()};
  if (area.left > area.right) std::swap(area.left, area.right);
  if (area.top > area.bottom) std::swap(area.top, area.bottom);
  RECT meet;
  if (!Meet(FillBounds(head), area, &meet)) return;
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  edit.UpdateRenderColors();
  // The image's origin corresponds to the area's top left corner, so the overlap is shifted by it;
  // that corner is handed on separately as the page position.
  const RECT local{meet.left - area.left, meet.top - area.top, meet.right - area.left, meet.bottom - area.top};
  // Colours are passed on as COLORREF values here, whereas the strip path converts them to pixel
  // values first.
  edit.RenderViaCopy(image, POINT{area.left, area.top}, local, edit.foreColor, edit.backColor, frame,
                     head->GetPenWidth(), palette.data(), head);
}

}  // namespace

// ---- CVEditLeader -------------------------------------------------------------------------------

CVEditLeader::CVEditLeader(CQUILLARNView* owner) : CVEditLine(owner) {
  capabilities |= kCapLeaderType | kCapLeaderWidth | kCapLeaderHeight | kCapShapePreview;
}

CVEditLeader::~CVEditLeader() {
  delete head;
  head = nullptr;
}

// The head's class is the only thing this override point decides. Null means the allocation
// failed, which CreateShape reports as FALSE.
CVEditTool* CVEditLeader::MakeHead(CVEdit* owner) const { return new (std::nothrow) CVEditToolArrowLine(owner); }

CVEditTool* CVEditLeader7::MakeHead(CVEdit* owner) const { return new (std::nothrow) CVEditToolArrowLine2(owner); }

BOOL CVEditLeader::IsStarted() const {
  // The head is asked too because with a wide pen the first click starts the head alone; until the
  // knee is clicked the line is not drawing yet.
  return (shape && (shape->IsDrawing() || shape->IsComplete())) || (head && head->IsDrawing()) ? TRUE : FALSE;
}

BOOL CVEditLeader::IsMoving() const {
  return (shape && shape->IsMoving()) || (head && head->IsMoving()) ? TRUE : FALSE;
}

RECT* CVEditLeader::GetBoundingRect(RECT* rect) const {
  *rect = BoundOf(shape, head);
  return rect;
}

RECT* CVEditLeader::GetUpdateRect(RECT* rect) const {
  *rect = PrevOf(shape, head);
  return rect;
}

int CVEditLeader::GetCursorId() const {
  if (!shape || !shape->IsComplete()) return 4015;
  // The line's handles take precedence over the head's, in the same order as a click tests them;
  // if neither claims the cursor the placing cursor is shown.
  if (const int id = shape->GetCursorId(); id != kCursorNone) return id;
  if (head) {
    if (const int id = head->GetCursorId(); id != kCursorNone) return id;
  }
  return 4015;
}

// Gives the start of the segment being placed: the knee while the end follows the mouse, otherwise
// the tip. Without a head it gives the origin.
void CVEditLeader::GetStartPoint(POINT* point) const {
  if (!point) return;
  if (!head) {
    *point = POINT{0, 0};
    return;
  }
  *point = phase == 2 && shape && !shape->IsComplete() ? head->GetCurrentPoint() : head->GetStartPoint();
}

void CVEditLeader::ChangeForeground(int value) {
  SetForegroundValue(value);
  RecordColour(*this, shape, head);
}

void CVEditLeader::ChangeBackground(int value) {
  SetBackgroundValue(value);
  RecordColour(*this, shape, head);
}

void CVEditLeader::SetLineWidth(int width) {
  CVEditToolLine* line = Line();
  if (!line || !head) return;
  if (phase == 2) {
    // Changing between width 1 and a wider pen changes how the points are shared out. From {tip,
    // knee, end} to width 5 the line keeps {knee, end} with last fixed 0; back to width 1 the tip
    // is fetched from the head and put in front, with last fixed 1.
    const std::vector<POINT> old = line->GetPoints();
    const bool thin = line->GetPenWidth() == 1;
    // A list too short for its layout is left alone, and only the pen widths change below.
    if (old.size() >= (thin ? 3u : 2u)) {
      const POINT p0 = thin ? old[0] : head->GetStartPoint();
      const POINT p1 = thin ? old[1] : old[0], p2 = thin ? old[2] : old[1];
      const POINT all[3] = {p0, p1, p2};
      const int first = width == 1 ? 0 : 1;
      line->SetPoints(std::vector<POINT>(all + first, all + 3));
      line->SetLastFixed(width == 1 ? 1 : 0);
      RECT bound{0, 0, 0, 0};
      for (int i = first; i < 3; ++i) {
        RECT square;
        line->GetPenRect(&square, all[i], width);
        bound = Union(bound, square);
      }
      line->SetBothRects(bound);
      // Steps recorded earlier may hold the other number of points, so both histories start afresh
      // and at the same position.
      line->ClearUndo();
      head->ClearUndo();
      line->RecordUndo();
      head->RecordUndo();
      SetHeadLine(head, p0, p1);
    }
  }
  line->SetPenWidth(width);
  head->SetPenWidth(width);
}

// `points` must hold tip, knee and end; the count is not looked at. The view's line width, if
// there is a view, replaces the one the line had, as it decides which points the line gets.
void CVEditLeader::SetLeaderPoints(const POINT* points, int) {
  CVEditToolLine* line = Line();
  if (!points || !line || !head) return;
  phase = 2;
  const int width = view ? view->GetLineWidth() : line->GetPenWidth();
  line->SetPenWidth(width);
  head->SetPenWidth(width);
  if (width == 1) PlaceLineAt(line, points, 0, 1);
  else PlaceLineAt(line, points, 1, 0);
  PlaceHeadAt(head, points[0], points[1]);
  UpdateDrawColors(TRUE);
}

int CVEditLeader::GetLeaderPoints(POINT* points, int count) const {
  // Returns 3 or 0, never a partial result. Only a complete leader has a settled end to report.
  if (!points || count < 3 || !shape || !shape->IsComplete() || !head) return 0;
  const std::vector<POINT>& pts = shape->GetPoints();
  if (shape->GetPenWidth() == 1) {
    if (pts.size() < 3) return 0;
    std::copy(pts.begin(), pts.begin() + 3, points);
    return 3;
  }
  if (pts.size() < 2) return 0;
  // A wide line does not store the tip, so it comes from the head; the caller sees tip, knee, end
  // in the same order for either layout.
  points[0] = head->GetStartPoint();
  points[1] = pts[0];
  points[2] = pts[1];
  return 3;
}

void CVEditLeader::SetLeaderHeadSize(int width, int height) {
  if (!head) return;
  ResizeHead(head, width, height);
  // The tracker frame is rebuilt because it was made for the head's former size.
  head->CreateDrawFrame();
}

int CVEditLeader::StepBack() {
  CVEditToolLine* line = Line();
  if (!line || !head) return -1;
  const bool thin = line->GetPenWidth() == 1;
  // Tested before the histories are cleared, so a reopened leader keeps its undo steps.
  if (line->IsDrawn()) return Reopen(*this, line, head, thin ? 1 : 0);
  line->ClearUndo();
  head->ClearUndo();
  if (line->IsComplete()) return ReopenEnd(*this, line, head);
  plat::HDC dc = EditDC(*this);
  if (phase == 2) {
    // Erases the bands while points and pen width are still those they were drawn with; the call
    // further down draws them anew.
    DrawBands(dc, line, head);
    phase = 1;
    const int width = view ? view->GetLineWidth() : line->GetPenWidth();
    line->SetPenWidth(width);
    head->SetPenWidth(width);
    const POINT cursor = CursorImage(line);
    const POINT tip = head->GetStartPoint();
    line->Reset();
    // At width 1 the line again holds the tip and a knee on the cursor. A wider line stays empty
    // after the reset, because until the knee is fixed the head alone spans tip and cursor.
    if (width == 1) {
      line->SetPoints(std::vector<POINT>{tip, cursor});
      line->SetLastFixed(0);
      RECT a, b;
      line->GetPenRect(&a, tip, width);
      line->GetPenRect(&b, cursor, width);
      line->SetBothRects(Union(a, b));
      line->SetDrawing(TRUE);
    }
    SetHeadLine(head, tip, cursor);
    DrawBands(dc, line, head);
    return 2;
  }
  if (phase == 1) {
    DrawBands(dc, line, head);
    phase = 0;
    line->SetDrawing(FALSE);
    head->SetDrawing(FALSE);
    // Nothing is being placed any more, so the cursor is released from the view.
    if (IEditSite* site = Site()) site->ClipCursorToView(FALSE);
    return 1;
  }
  return -1;
}

BOOL CVEditLeader::UndoShapeStep() {
  CVEditToolLine* line = Line();
  // The line alone is asked whether a step exists, although both figures then undo one.
  if (!line || !head || !line->CanUndo()) return FALSE;
  plat::HDC dc = EditDC(*this);
  head->DrawTracker(dc);
  line->DrawTracker(dc);
  RepaintHidden(*this, line, head);
  // The head's undo may alter mirrorState; it is put back so that the line's undo starts from the
  // same value the head's did.
  const int mirror = mirrorState;
  const BOOL headChanged = head->Undo();
  mirrorState = mirror;
  const BOOL lineChanged = line->Undo();
  if (!headChanged && !lineChanged) return FALSE;
  WriteBackColors(*this);
  DrawFinal(dc, line, head);
  return TRUE;
}

BOOL CVEditLeader::RedoShapeStep() {
  CVEditToolLine* line = Line();
  if (!line || !head || !line->CanRedo()) return FALSE;
  plat::HDC dc = EditDC(*this);
  head->DrawTracker(dc);
  line->DrawTracker(dc);
  RepaintHidden(*this, line, head);
  // Same precaution as for undo: both redos must start from one mirrorState.
  const int mirror = mirrorState;
  head->Redo();
  mirrorState = mirror;
  line->Redo();
  WriteBackColors(*this);
  DrawFinal(dc, line, head);
  return TRUE;
}

void CVEditLeader::StopMoving() {
  if (shape) shape->SetMoving(FALSE);
  if (head) head->SetMoving(FALSE);
  if (IEditSite* site = Site()) site->ClipCursorToView(FALSE);
}

// Each concrete class needs its own override, since NextOf creates exactly the type named here.
CVEdit* CVEditLeader::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader>(*this, owner); }
CVEdit* CVEditLeader7::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader7>(*this, owner); }

BOOL CVEditLeader::CreateShape(CVEdit* target) {
  // Fails for a target that is not a CVEditLeader, because only that class has the `head` member
  // this fills.
  auto* leader = dynamic_cast<CVEditLeader*>(target ? target : this);
  if (!leader || !MakeLine(leader)) return FALSE;
  // The head's kind is chosen by the operation this is called on, even if the figures go to
  // another target.
  CVEditTool* made = MakeHead(leader);
  if (!made) return FALSE;
  delete leader->head;
  leader->head = made;
  return TRUE;
}

BOOL CVEditLeader7::CreateShape(CVEdit* target) { return CVEditLeader::CreateShape(target); }

BOOL CVEditLeader::RenderStrip(BYTE* rows, img::CDib* image, RECT strip) {
  return RenderFilledStrip(*this, head, rows, image, strip);
}

BOOL CVEditLeader::GetStripReach(RECT band, RECT* reach) const { return LeaderReach(*this, band, reach); }

BOOL CVEditLeader::RenderImage(img::CDib* image, const RECT* area) {
  // The stroke is painted first and the head filled over it, the reverse of the order used for
  // strips.
  CVEditBrush::RenderImage(image, area);
  FillHeadImage(*this, head, image, area, frameColor);
  return TRUE;
}

void CVEditLeader::DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag) {
  if (head) head->SyncWithCursor(mode, 0);
  if (shape) shape->SyncWithCursor(mode, 0);
  Draw(dc, rect, view, flag);
}

void CVEditLeader::Draw(plat::HDC dc, const RECT* rect, CQUILLARNView*, BOOL applied) {
  ShapePlace at;
  PlaceShapes(rect, applied, &at);
  DrawLeader(*this, dc, at.area, at.zoom, applied, shape, head);
}

BOOL CVEditLeader::OnLButtonDown(unsigned flags, int x, int y) {
  (void)flags;
  CVEditToolLine* line = Line();
  if (!line || !head) return FALSE;
  if (line->IsComplete() && !line->IsMoving()) {
    const bool thin = line->GetPenWidth() == 1;
    // A TRUE result here means the click grabbed nothing. The line is tried first; the head is
    // tried only with a wide pen, since at width 1 the line already holds tip and knee itself.
    BOOL missed = line->OnLButtonDblClk(kOwnerRedraws, x, y);
    if (missed && !thin) missed = head->OnLButtonDown(kOwnerRedraws, x, y);
    // A click beside both figures ends the editing; TRUE tells the caller so, while the other
    // paths return FALSE.
    if (missed) {
      Finish();
      return TRUE;
    }
    plat::HDC dc = EditDC(*this);
    line->DrawTracker(dc);
    head->DrawTracker(dc);
    RepaintHidden(*this, line, head);
    // The knee stays shared: the other figure follows the grabbed one.
    if (line->IsMoving() && line->GetHitCode() == kDragMove) {
      head->FollowDrag(kDragMove, line->GetDragOrigin(), 0);
    } else if (head->IsMoving() && head->GetHitCode() == kDragMove) {
      line->FollowDrag(kDragMove, head->GetDragOrigin(), 0);
    } else if (line->IsMoving() && line->GetHitCode() == kDragVertex) {
      // At width 1 both figures number tip and knee 0 and 1, so the vertex index is passed on as
      // it is. With a wide pen the line's vertex 0 is the head's vertex 1; dragging the line's
      // other vertex, the end, leaves the head still.
      if (thin) head->FollowDrag(kDragVertex, line->GetDragOrigin(), line->GetDragVertex());
      else if (line->GetDragVertex() == 0) head->FollowDrag(kDragVertex, line->GetDragOrigin(), 1);
    } else if (head->IsMoving() && head->GetHitCode() == kDragVertex && head->GetDragVertex() == 1) {
      // The reverse case: the head's vertex 1 is the knee, which is vertex 0 of a wide line.
      // Dragging the tip moves the head alone.
      line->FollowDrag(kDragVertex, head->GetDragOrigin(), 0);
    }
    // Puts the first bands on the screen for the mouse moves that follow to erase.
    DrawBands(dc, line, head);
    return FALSE;
  }
  const bool thinAtStart = view ? view->GetLineWidth() == 1 : line->GetPenWidth() == 1;
  switch (phase) {
    case 0: {
      const int width = view ? view->GetLineWidth() : line->GetPenWidth();
      line->SetPenWidth(width);
      head->SetPenWidth(width);
      head->OnLButtonDown(0, x, y);
      // A wide line skips the tip, so its first click comes in phase 1 and fixes the knee as its
      // vertex 0. At width 1 the line starts together with the head.
      if (thinAtStart) line->OnLButtonDown(0, x, y);
      phase = 1;
      break;
    }
    case 1:
      head->OnLButtonDown(kSnap, x, y);
      line->OnLButtonDown(kSnap, x, y);
      phase = 2;
      break;
    default:
      head->OnLButtonDown(kSnap, x, y);
      // The third click completes the line through its double-click handler, after which the
      // leader can be dragged by its handles.
      line->OnLButtonDblClk(kSnap, x, y);
      if (HasShape()) MarkModified(*this);
      break;
  }
  return FALSE;
}

BOOL CVEditLeader::OnMouseMove(unsigned, int x, int y) {
  CVEditToolLine* line = Line();
  if (!line || !head) return FALSE;
  if (!line->IsComplete()) {
    head->OnMouseMove(kSnap, x, y);
    line->OnMouseMove(kSnap, x, y);
    return FALSE;
  }
  const BOOL changed = line->OnMouseMove(kSnap, x, y);
  if (line->GetPenWidth() == 1) {
    const std::vector<POINT>& pts = line->GetPoints();
    if (changed && pts.size() >= 2) {
      plat::HDC dc = EditDC(*this);
      // Erases the head's band at its old points, then draws it at the new ones. Taking tip and
      // knee from the line covers a dragged tip, a dragged knee and a move of the whole figure
      // alike.
      head->RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
      SetHeadLine(head, pts[0], pts[1]);
      head->RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
    }
  } else {
    // With a wide pen the line does not know the tip, so the head handles the move itself, using
    // the drag state FollowDrag gave it.
    head->OnMouseMove(kSnap, x, y);
  }
  return FALSE;
}

BOOL CVEditLeader::OnLButtonUp(unsigned, int x, int y) {
  CVEditToolLine* line = Line();
  if (!line || !head || !IsMoving()) return FALSE;
  plat::HDC dc = EditDC(*this);
  // Takes the head's last band off the screen before the release changes its points.
  head->RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
  head->OnLButtonUp(kOwnerRedraws, x, y);
  line->OnLButtonUp(kOwnerRedraws, x, y);
  DrawFinal(dc, line, head);
  // Keeps one undo step meaning the same moment in both figures. If the head is at position 3 and
  // the line at 2 after the drag, the line records its unchanged state once more; otherwise one
  // undo would revert different drags.
  if (line->IsComplete() && line->GetPenWidth() > 1) {
    while (head->GetUndoPosition() < line->GetUndoPosition()) head->RecordUndo();
    while (line->GetUndoPosition() < head->GetUndoPosition()) line->RecordUndo();
  }
  return FALSE;
}

BOOL CVEditLeader::Finish() { return FinishLeader(*this, shape, head); }

void CVEditLeader::SyncMirrorState() {
  SyncHeadMirror(*this, head);
  CVEdit::SyncMirrorState();
}

// ---- CVEditLeader2 ------------------------------------------------------------------------------

CVEditLeader2::CVEditLeader2(CQUILLARNView* owner) : CVEditLine(owner) {
  // No width or height capability here, since this leader has no head to size; CVEditLeader3 adds
  // both.
  capabilities |= kCapLeaderType | kCapShapePreview;
}


int CVEditLeader2::GetCursorId() const {
  if (shape && shape->IsComplete()) {
    if (const int id = shape->GetCursorId(); id != kCursorNone) return id;
  }
  return 4015;
}

void CVEditLeader2::PlaceLine(const POINT* points) {
  CVEditToolLine* line = Line();
  // The same phase the clicks leave behind, so StepBack treats a leader placed from given points
  // like one placed by hand.
  phase = 2;
  if (view) line->SetPenWidth(view->GetLineWidth());
  // All three points go to the line at any pen width, as no head carries the tip here.
  PlaceLineAt(line, points, 0, 1);
}

void CVEditLeader2::SetLeaderPoints(const POINT* points, int) {
  if (!points || !shape) return;
  PlaceLine(points);
  UpdateDrawColors(TRUE);
}

int CVEditLeader2::GetLeaderPoints(POINT* points, int count) const {
  if (!points || count < 3 || !shape || !shape->IsComplete()) return 0;
  const std::vector<POINT>& pts = shape->GetPoints();
  if (pts.size() < 3) return 0;
  std::copy(pts.begin(), pts.begin() + 3, points);
  return 3;
}

BOOL CVEditLeader2::PlaceClick(int x, int y) {
  CVEditToolLine* line = Line();
  switch (phase) {
    case 0:
      if (view) line->SetPenWidth(view->GetLineWidth());
      line->OnLButtonDown(0, x, y);
      // Called before `phase` moves on, because CVEditLeader3's handler takes the view's pen width
      // only while the phase is still 0.
      OnHeadClick(0, x, y);
      phase = 1;
      break;
    case 1:
      OnHeadClick(kSnap, x, y);
      line->OnLButtonDown(kSnap, x, y);
      phase = 2;
      break;
    default:
      OnHeadClick(kSnap, x, y);
      line->OnLButtonDblClk(kSnap, x, y);
      if (HasShape()) MarkModified(*this);
      break;
  }
  return FALSE;
}

BOOL CVEditLeader2::GetStripReach(RECT band, RECT* reach) const { return LeaderReach(*this, band, reach); }

BOOL CVEditLeader2::OnLButtonDown(unsigned, int x, int y) {
  CVEditToolLine* line = Line();
  if (!line) return FALSE;
  if (!line->IsComplete()) return PlaceClick(x, y);
  if (line->OnLButtonDblClk(kSnap, x, y)) {
    Finish();
    return TRUE;
  }
  return FALSE;
}

int CVEditLeader2::StepBack() {
  CVEditToolLine* line = Line();
  if (!line) return -1;
  if (line->IsDrawn() || line->IsComplete()) {
    // Read before the base steps back, as that call may clear the flag and the choice below
    // depends on the earlier state.
    const BOOL wasDrawn = line->IsDrawn();
    const int r = CVEditLine::StepBack();
    // A reopened leader edits its end again; a complete one places its end again.
    if (wasDrawn) line->SetLastFixed(1);
    else if (r == 2) phase = 2;
    return r;
  }
  plat::HDC dc = EditDC(*this);
  if (phase == 2) {
    DrawBands(dc, line, nullptr);
    ReopenKnee(line);
    phase = 1;
    DrawBands(dc, line, nullptr);
    return 2;
  }
  if (phase == 1) {
    // The band must be erased before the reset discards the points it was drawn from.
    DrawBands(dc, line, nullptr);
    line->Reset();
    phase = 0;
    if (IEditSite* site = Site()) site->ClipCursorToView(FALSE);
    return 1;
  }
  return -1;
}

CVEdit* CVEditLeader2::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader2>(*this, owner); }

// Any CVEdit will do as target, without a cast, because only the shape is filled in.
BOOL CVEditLeader2::CreateShape(CVEdit* target) { return MakeLine(target ? target : this) ? TRUE : FALSE; }

// ---- CVEditLeader3 and its subclasses -----------------------------------------------------------

CVEditLeader3::CVEditLeader3(CQUILLARNView* owner) : CVEditLeader2(owner) {
  capabilities |= kCapLeaderWidth | kCapLeaderHeight;
}

CVEditLeader3::~CVEditLeader3() {
  delete head;
  head = nullptr;
}

CVEditTool* CVEditLeader3::MakeHead(CVEdit* owner) const {
  auto* outline = new (std::nothrow) CVEditToolArrowHead1(owner);
  if (outline) outline->SetStyle(HeadStyle());
  return outline;
}

// The base constructor has just set the width bit, so it is removed again here; the height can
// still be changed.
CVEditLeader6::CVEditLeader6(CQUILLARNView* owner) : CVEditLeader3(owner) { capabilities &= ~kCapLeaderWidth; }

CVEditTool* CVEditLeader6::MakeHead(CVEdit* owner) const { return new (std::nothrow) CVEditToolArrowHead2(owner); }

void CVEditLeader3::FollowLine() {
  CVEditToolLine* line = Line();
  // The line is the master in this family: undo, redo and drags change it, and the head is then
  // derived from vertices 0 and 1. With fewer than two points the head stays where it was.
  if (!line || !head || line->GetPoints().size() < 2) return;
  SetHeadLine(head, line->GetPoints()[0], line->GetPoints()[1]);
}

void CVEditLeader3::OnHeadClick(unsigned flags, int x, int y) {
  if (!head) return;
  if (phase == 0 && view) head->SetPenWidth(view->GetLineWidth());
  head->OnLButtonDown(flags, x, y);
}

RECT* CVEditLeader3::GetBoundingRect(RECT* rect) const {
  *rect = BoundOf(shape, head);
  return rect;
}

RECT* CVEditLeader3::GetUpdateRect(RECT* rect) const {
  *rect = PrevOf(shape, head);
  return rect;
}

void CVEditLeader3::ChangeForeground(int value) {
  SetForegroundValue(value);
  RecordColour(*this, shape, head);
}

void CVEditLeader3::ChangeBackground(int value) {
  SetBackgroundValue(value);
  RecordColour(*this, shape, head);
}

void CVEditLeader3::SetLineWidth(int width) {
  // No points are rearranged as in CVEditLeader, because the line holds all three at any width.
  if (shape) shape->SetPenWidth(width);
  if (head) head->SetPenWidth(width);
}

void CVEditLeader3::SetLeaderPoints(const POINT* points, int) {
  if (!points || !shape || !head) return;
  PlaceLine(points);
  // Copied after PlaceLine, which may have replaced the line's width with the view's.
  head->SetPenWidth(shape->GetPenWidth());
  PlaceHeadAt(head, points[0], points[1]);
  UpdateDrawColors(TRUE);
}

void CVEditLeader3::SetLeaderHeadSize(int width, int height) { ResizeHead(head, width, height); }

int CVEditLeader3::StepBack() {
  CVEditToolLine* line = Line();
  if (!line || !head) return -1;
  if (line->IsDrawn()) return Reopen(*this, line, head, 1);
  line->ClearUndo();
  head->ClearUndo();
  if (line->IsComplete()) return ReopenEnd(*this, line, head);
  plat::HDC dc = EditDC(*this);
  if (phase == 2) {
    DrawBands(dc, line, head);
    // ReopenKnee moves the line's knee to the cursor and returns that point, so the head's knee
    // lands on the same pixel.
    SetHeadLine(head, head->GetStartPoint(), ReopenKnee(line));
    phase = 1;
    DrawBands(dc, line, head);
    return 2;
  }
  if (phase == 1) {
    DrawBands(dc, line, head);
    line->Reset();
    head->Reset();
    phase = 0;
    if (IEditSite* site = Site()) site->ClipCursorToView(FALSE);
    return 1;
  }
  return -1;
}

BOOL CVEditLeader3::UndoShapeStep() {
  CVEditToolLine* line = Line();
  if (!line || !head || !line->CanUndo()) return FALSE;
  plat::HDC dc = EditDC(*this);
  line->DrawTracker(dc);
  RepaintHidden(*this, line, head);
  // Only the line is undone; the head's tip and knee are derived from the restored points
  // afterwards, so the two histories need not be kept level.
  if (!line->Undo()) return FALSE;
  FollowLine();
  WriteBackColors(*this);
  DrawFinal(dc, line, head);
  return TRUE;
}

BOOL CVEditLeader3::RedoShapeStep() {
  CVEditToolLine* line = Line();
  if (!line || !head || !line->CanRedo()) return FALSE;
  plat::HDC dc = EditDC(*this);
  line->DrawTracker(dc);
  RepaintHidden(*this, line, head);
  line->Redo();
  FollowLine();
  WriteBackColors(*this);
  DrawFinal(dc, line, head);
  return TRUE;
}

CVEdit* CVEditLeader3::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader3>(*this, owner); }
CVEdit* CVEditLeader4::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader4>(*this, owner); }
CVEdit* CVEditLeader5::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader5>(*this, owner); }
CVEdit* CVEditLeader6::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader6>(*this, owner); }
CVEdit* CVEditLeader8::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader8>(*this, owner); }
CVEdit* CVEditLeader9::CreateNext(CQUILLARNView* owner) { return NextOf<CVEditLeader9>(*this, owner); }

BOOL CVEditLeader3::CreateShape(CVEdit* target) {
  auto* leader = dynamic_cast<CVEditLeader3*>(target ? target : this);
  if (!leader || !MakeLine(leader)) return FALSE;
  // The head is made by the target, so its kind is the target's even when another leader makes the
  // call.
  CVEditTool* made = leader->MakeHead(leader);
  if (!made) return FALSE;
  delete leader->head;
  leader->head = made;
  return TRUE;
}

BOOL CVEditLeader3::RenderStrokes(BYTE* rows, RECT strip, int fore, int back, const RGBQUAD* palette) {
  RenderStroke(rows, strip, fore, back, palette, nullptr);
  // The null stroke above is the line. A head that is itself a brush stroke is painted in the same
  // way; any other kind fails the cast and is skipped.
  if (auto* outline = dynamic_cast<CVEditToolBrush*>(head)) RenderStroke(rows, strip, fore, back, palette, outline);
  return TRUE;
}

BOOL CVEditLeader3::RenderStrip(BYTE* rows, img::CDib* image, RECT strip) {
  if (!image || !Reaches(*this, strip)) return TRUE;
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  UpdateRenderColors();
  const int fore = ColorToPixelValue(image, foreColor), back = ColorToPixelValue(image, backColor);
  // The head's outline goes first and the line over it, as with filled heads in a strip.
  if (auto* outline = dynamic_cast<CVEditToolBrush*>(head)) RenderStroke(rows, strip, fore, back, palette.data(), outline);
  RenderStroke(rows, strip, fore, back, palette.data(), nullptr);
  return TRUE;
}

BOOL CVEditLeader6::RenderStrip(BYTE* rows, img::CDib* image, RECT strip) {
  return RenderFilledStrip(*this, head, rows, image, strip);
}

BOOL CVEditLeader6::RenderImage(img::CDib* image, const RECT* area) {
  CVEditBrush::RenderImage(image, area);
  // Passes 0 as the frame colour, where CVEditLeader passes its frameColor.
  FillHeadImage(*this, head, image, area, 0);
  return TRUE;
}

void CVEditLeader3::DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag) {
  if (head) head->SyncWithCursor(mode, 0);
  if (shape) shape->SyncWithCursor(mode, 0);
  Draw(dc, rect, view, flag);
}

void CVEditLeader3::Draw(plat::HDC dc, const RECT* rect, CQUILLARNView*, BOOL applied) {
  ShapePlace at;
  PlaceShapes(rect, applied, &at);
  DrawLeader(*this, dc, at.area, at.zoom, applied, shape, head);
}

BOOL CVEditLeader3::OnLButtonDown(unsigned, int x, int y) {
  CVEditToolLine* line = Line();
  if (!line || !head) return FALSE;
  if (!line->IsComplete()) return PlaceClick(x, y);
  if (line->IsMoving()) return FALSE;
  // Only the line can be grabbed, since it owns tip, knee and end alike; a click that misses it
  // finishes the leader.
  if (line->OnLButtonDblClk(kSnap | kOwnerRedraws, x, y)) {
    Finish();
    return TRUE;
  }
  plat::HDC dc = EditDC(*this);
  line->DrawTracker(dc);
  head->DrawTracker(dc);
  RepaintHidden(*this, line, head);
  DrawBands(dc, line, head);
  return FALSE;
}

BOOL CVEditLeader3::OnMouseMove(unsigned, int x, int y) {
  CVEditToolLine* line = Line();
  if (!line || !head) return FALSE;
  if (!line->IsComplete()) {
    head->OnMouseMove(kSnap, x, y);
    line->OnMouseMove(kSnap, x, y);
    return FALSE;
  }
  // The head is touched only when the line reports a change. Its band is erased with the old
  // points and drawn with the new, and an extra drawing would wipe it.
  if (line->OnMouseMove(kSnap, x, y)) {
    plat::HDC dc = EditDC(*this);
    head->RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
    FollowLine();
    head->RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
  }
  return FALSE;
}

BOOL CVEditLeader3::OnLButtonUp(unsigned, int x, int y) {
  CVEditToolLine* line = Line();
  if (!line || !head || !line->IsMoving()) return FALSE;
  plat::HDC dc = EditDC(*this);
  head->RenderShape(dc, nullptr, nullptr, -1, TRUE, TRUE);
  line->OnLButtonUp(kOwnerRedraws, x, y);
  // The head takes its final place before its tracker frame is made, so the frame fits the new
  // position.
  FollowLine();
  head->CreateDrawFrame();
  DrawFinal(dc, line, head);
  return FALSE;
}

BOOL CVEditLeader3::Finish() { return FinishLeader(*this, shape, head); }

void CVEditLeader3::SyncMirrorState() {
  SyncHeadMirror(*this, head);
  CVEdit::SyncMirrorState();
}

// ---- the type table -----------------------------------------------------------------------------

CVEdit* NewLeaderOfType(int type, CQUILLARNView* view) {
  // The type numbers do not match the class names: 2 gives CVEditLeader9, 3 gives CVEditLeader8, 4
  // to 6 give CVEditLeader3 to 5, and 8 gives the headless CVEditLeader2. Null stands for an
  // unknown type as well as for a failed allocation, and the caller owns the result.
  switch (type) {
    case 0: return new (std::nothrow) CVEditLeader(view);
    case 1: return new (std::nothrow) CVEditLeader7(view);
    case 2: return new (std::nothrow) CVEditLeader9(view);
    case 3: return new (std::nothrow) CVEditLeader8(view);
    case 4: return new (std::nothrow) CVEditLeader3(view);
    case 5: return new (std::nothrow) CVEditLeader4(view);
    case 6: return new (std::nothrow) CVEditLeader5(view);
    case 7: return new (std::nothrow) CVEditLeader6(view);
    case 8: return new (std::nothrow) CVEditLeader2(view);
    default: return nullptr;
  }
}

}  // namespace kelda

/*
 * Runs the area operations, which turn mouse messages into a figure and then paint or merely mark
 * what it encloses. An operation owns one figure and passes the mouse to it; in a fill, erase, cut
 * or copy, a nonzero answer to a press or double click ends the operation through Finish. Fill,
 * erase and cut share one painting path: Draw shows the figure on screen, while RenderStrip and
 * RenderImage burn it in with colours refreshed just beforehand. Colours are stored as pixel
 * values and looked up on the current page, so they can follow a change of its negative flag.
 * CreateNext makes the successor, of the same class and figure kind, with a fresh figure.
 */
#include "edit/VEditArea.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/tools/VEditToolEllipse.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolRect.h"
#include "image/Dib.h"

namespace kelda {

namespace {

// Capability bits of the edit pane: the shape buttons (0x00F), transparency (0x020), frame width
// (0x200), gradient and frame colour (0xC00), line width (0x010).
constexpr int kCapFill = 0xE1F, kCapTransparency = 0x020, kCapErase = 0x20F, kCapCopy = 0x00F;
// The drag mode of a hit on an outline segment.
constexpr int kDragSegment = 12;
// Mouse-key flags handed to the figure: the Control key keeps the figure's own history unchanged.
constexpr unsigned kFlagControl = 0x08, kFlagCopyPress = 0x10;

// Rectangles are half-open, so two that only share an edge do not meet: a right of 10 against a
// left of 10 gives m.left >= m.right. On false `out` is left unwritten, and callers must not read
// it.
bool Meet(const RECT& a, const RECT& b, RECT* out) {
  const RECT m{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (m.left >= m.right || m.top >= m.bottom) return false;
  *out = m;
  return true;
}

BOOL VertexDeletable(const CVEditTool* shape) { return shape && shape->CanDeleteVertex() ? TRUE : FALSE; }

// The new figure is made before the old one is deleted, so an unknown kind or a failed allocation
// leaves the target with the figure it had. After success, pointers to the former figure are
// dangling.
BOOL Install(int kind, CVEdit* target) {
  CVEditTool* figure = MakeAreaFigure(kind, target);
  if (!figure) return FALSE;
  delete target->shape;
  target->shape = figure;
  return TRUE;
}

void MarkModified(CVEdit& edit) {
  IEditSite* site = edit.Site();
  CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
  if (doc && !doc->IsModified()) doc->SetModifiedFlag(TRUE);
}

// The next operation takes the figure kind and the edit kind and gets its own figure; null (the
// operation deleted) when either cannot be made.
template <class Edit>
Edit* WithFigureOf(const CVEdit& from, std::unique_ptr<Edit> next) {
  if (!next) return nullptr;
  next->shapeKind = from.shapeKind;
  next->editKind = from.editKind;
  if (!Install(from.shapeKind, next.get())) return nullptr;
  // Ownership passes to the caller only here; on the earlier returns the unique_ptr deletes the
  // half-made operation.
  return next.release();
}

}  // namespace

CVEditTool* MakeAreaFigure(int shapeKind, CVEdit* owner) {
  switch (shapeKind) {
    case 0: return new (std::nothrow) CVEditToolRect(owner);
    case 1: return new (std::nothrow) CVEditToolCircle(owner);
    case 2: return new (std::nothrow) CVEditToolEllipse(owner);
    case 3: return new (std::nothrow) CVEditToolPolygon(owner);
    default: return nullptr;
  }
}

// ---- fill ----

CVEditFill::CVEditFill(CQUILLARNView* owner) : CVEdit(owner) {
  progressTextId = 1531;
  failureMessageId = 1185;
  capabilities = kCapFill;
  // kCapFill lacks the transparency bit, which is added only for a readable page deeper than one
  // bit: 0xE1F becomes 0xE3F. This is settled once, at construction.
  PageState page;
  if (ReadPage(&page) && page.bitCount > 1) capabilities |= kCapTransparency;
}

BOOL CVEditFill::CanInsertVertex() const {
  return shape && shape->IsComplete() && shape->GetHitCode() == kDragSegment ? TRUE : FALSE;
}

BOOL CVEditFill::CanDeleteVertex() const { return VertexDeletable(shape); }

// The exclusive or inverts the three colour channels and leaves the top byte alone: 0x0000FF
// becomes 0xFFFF00. Without a page the result is 0, which is black.
COLORREF CVEditFill::Flipped(int value, bool flip) const {
  PageState page;
  if (!ReadPage(&page)) return 0;
  return page.dib->ValueToColor(value) ^ (flip ? 0xFFFFFFu : 0u);
}

// A false return tells the caller to leave the colours alone, either because there is no page to
// look them up on or because they were set here. Flipping is ruled out for 8-bit pages and while
// HasShape() holds. Both negative flags are reduced to 0 or 1 before the comparison, so two
// different nonzero values count as equal.
bool CVEditFill::TakeDrawColorBasis(BOOL preview, EditColorOptions* options, bool* flip) {
  PageState page;
  if (!ReadPage(&page)) return false;
  *options = Site()->GetEditColorOptions();
  if (IsStarted() && preview) {
    foreColor = options->rubberBandColor;
    backColor = page.dib->ValueToColor(backValue);
    return false;
  }
  *flip = page.bitCount != 8 && !HasShape() && (page.negative ? 1 : 0) != (negativeState ? 1 : 0);
  return true;
}

void CVEditFill::UpdateDrawColors(BOOL preview) {
  EditColorOptions options;
  bool flip = false;
  if (!TakeDrawColorBasis(preview, &options, &flip)) return;
  foreColor = options.changeDrawColor ? options.drawColor : Flipped(foreValue, flip);
  backColor = Flipped(backValue, flip);
  frameColor = Flipped(frameValue, flip);
}

// Unlike the drawing colours, these ignore the user's colour options, so the page receives the
// colours of the stored values. HasShape() exempts only the frame here: on a 24-bit page whose
// negative flag has changed, a figure with HasShape() set gets inverted foreground and background
// but an unchanged frame colour.
void CVEditFill::UpdateRenderColors() {
  PageState page;
  if (!ReadPage(&page)) return;
  const bool flip = page.bitCount != 8 && (page.negative ? 1 : 0) != (negativeState ? 1 : 0);
  foreColor = Flipped(foreValue, flip);
  backColor = Flipped(backValue, flip);
  frameColor = Flipped(frameValue, flip && !HasShape());
}

void CVEditFill::SetTransparent(BOOL on, int mode) {
  transparent = on;
  fillMode = mode;
}

void CVEditFill::SetGradient(BOOL on, int width, int flatWidth, BOOL reversed) {
  gradient = on;
  gradientWidth = width;
  gradientFlatWidth = flatWidth;
  gradientReversed = reversed;
}

CVEdit* CVEditFill::CreateNext(CQUILLARNView* owner) {
  if (!owner) owner = view;
  std::unique_ptr<CVEditFill> next(new (std::nothrow) CVEditFill(owner));
  if (!next) return nullptr;
  // With neither an owner nor a view of its own, the successor keeps the transparency and gradient
  // its constructor gave it.
  if (owner) {
    next->SetTransparent(owner->GetTransparentOn(), owner->GetFillMode());
    next->transparencyValue = owner->GetTransparencyValue();
    // The band's widths and direction follow the view's settings through the current operation.
    next->SetGradient(owner->GetGradientOn(), gradientWidth, gradientFlatWidth, gradientReversed);
  }
  return WithFigureOf(*this, std::move(next));
}

// A null target means this operation itself, whose present figure is then replaced.
BOOL CVEditFill::CreateShape(CVEdit* target) { return Install(shapeKind, target ? target : this); }

// A strip the figure does not touch counts as done, hence TRUE on the early returns; a caller
// cannot tell from the result whether anything was painted.
BOOL CVEditFill::RenderStrip(BYTE* rows, img::CDib* image, RECT strip) {
  if (!image || !shape) return TRUE;
  RECT bound, meet;
  GetBoundingRect(&bound);
  if (!Meet(strip, bound, &meet)) return TRUE;
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  // Must come before the ColorToPixelValue calls below, which read the three colour fields it
  // sets. It is virtual, so an erase running through this code gets its own colours.
  UpdateRenderColors();
  // The range is relative to the strip: a strip from (0,100) to (500,120) and bounds from (30,110)
  // to (80,200) meet in (30,110)-(80,120), giving the range (30,10)-(80,20).
  const RECT range{meet.left - strip.left, meet.top - strip.top, meet.right - strip.left, meet.bottom - strip.top};
  RenderMaskedStrip(rows, nullptr, strip, range, ColorToPixelValue(image, foreColor),
                    ColorToPixelValue(image, backColor), ColorToPixelValue(image, frameColor), shape->GetPenWidth(),
                    palette.data(), 0, nullptr);
  return TRUE;
}

// `given` is the page area the image stands for, so the image's first pixel lies at the area's
// left and top. Null means the image starts at the page origin and is covered whole.
BOOL CVEditFill::RenderImage(img::CDib* image, const RECT* given) {
  if (!image || !shape) return TRUE;
  RECT area = given ? *given : RECT{0, 0, image->GetWidth(), image->GetHeight()};
  // A reversed rectangle is put in order first, because Meet would take it for an empty one.
  if (area.left > area.right) std::swap(area.left, area.right);
  if (area.top > area.bottom) std::swap(area.top, area.bottom);
  RECT bound, meet;
  GetBoundingRect(&bound);
  if (!Meet(area, bound, &meet)) return TRUE;
  UpdateRenderColors();
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  // Page coordinates become image coordinates: with an area starting at (100,50), a meeting
  // rectangle (150,50)-(300,100) becomes (50,0)-(200,50).
  const RECT local{meet.left - area.left, meet.top - area.top, meet.right - area.left, meet.bottom - area.top};
  RenderViaCopy(image, POINT{area.left, area.top}, local, foreColor, backColor, frameColor, shape->GetPenWidth(),
                palette.data(), nullptr);
  return TRUE;
}

void CVEditFill::DrawPreview(int mode, plat::HDC dc, const RECT* rect, BOOL flag) {
  if (!shape) return;
  if (mode == 0 && transparent && fillMode != 1 && shape->IsComplete()) {
    // A translucent preview would blend over itself: the area is painted once without it.
    RECT bound;
    GetBoundingRect(&bound);
    // Draw fills only a complete figure, so a Draw reached during the repaint leaves the fill out.
    // The flag has to be back before the Draw at the end, or the fill would be missing there too.
    shape->SetComplete(FALSE);
    if (IEditSite* site = Site()) site->RepaintEditArea(bound);
    shape->SetComplete(TRUE);
  }
  shape->SyncWithCursor(mode, 0);
  Draw(dc, rect, view, flag);
}

// While started, the outline is drawn each time, but the fill only once the figure is complete and
// at rest. Once drawn, the fill appears without an outline; in any other state nothing is painted.
void CVEditFill::Draw(plat::HDC dc, const RECT* rect, CQUILLARNView*, BOOL applied) {
  if (!shape) return;
  if (IsStarted()) {
    if (shape->IsComplete() && !shape->IsMoving()) shape->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
    shape->DrawShapeOutline(dc, rect, nullptr, FALSE, applied);
  } else if (IsDrawn()) {
    shape->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
  }
}

void CVEditFill::MarkModifiedWhenComplete() {
  if (shape && shape->IsComplete() && !shape->IsMoving()) MarkModified(*this);
}

BOOL CVEditFill::OnLButtonUp(unsigned flags, int x, int y) {
  if (!shape) return FALSE;
  const BOOL result = shape->OnLButtonUp(flags, x, y);
  // Completeness alone is enough on release. A press that leaves the figure moving does not mark
  // the document, so the mark for a move comes from here.
  if (shape->IsComplete()) MarkModified(*this);
  return result;
}

BOOL CVEditFill::OnMouseMove(unsigned flags, int x, int y) { return shape ? shape->OnMouseMove(flags, x, y) : FALSE; }

BOOL CVEditFill::OnLButtonDown(unsigned flags, int x, int y) {
  if (!shape || IsDrawn()) return FALSE;
  // The view's frame width is taken only until the figure is started; later presses, such as those
  // adjusting it, keep the pen width it has.
  if (!IsStarted() && view) shape->SetPenWidth(view->GetFrameWidth());
  if (shape->OnLButtonDown(flags, x, y)) {
    Finish();
    return TRUE;
  }
  MarkModifiedWhenComplete();
  return FALSE;
}

BOOL CVEditFill::OnLButtonDblClk(unsigned flags, int x, int y) {
  if (!shape || IsDrawn()) return FALSE;
  if (shape->OnLButtonDblClk(flags, x, y)) {
    Finish();
    return TRUE;
  }
  if (shape->IsComplete()) MarkModified(*this);
  return FALSE;
}

// ---- erase and cut ----

CVEditErase::CVEditErase(CQUILLARNView* owner) : CVEditFill(owner) {
  progressTextId = 1517;
  failureMessageId = 1150;
  // A plain assignment, so the transparency bit the fill constructor may have added is dropped
  // again.
  capabilities = kCapErase;
}

// The inherited painting code fills with foreColor, so an erase puts the background value's
// colour, or the chosen erase colour, into that field.
void CVEditErase::UpdateDrawColors(BOOL preview) {
  EditColorOptions options;
  bool flip = false;
  if (!TakeDrawColorBasis(preview, &options, &flip)) return;
  foreColor = options.changeEraseColor ? options.eraseColor : Flipped(backValue, flip);
  backColor = Flipped(backValue, flip);
}

// Only foreColor is refreshed; backColor and frameColor keep their former values, though the
// inherited RenderStrip and RenderImage still pass them on.
void CVEditErase::UpdateRenderColors() {
  PageState page;
  if (!ReadPage(&page)) return;
  foreColor = Flipped(backValue, page.bitCount != 8 && (page.negative ? 1 : 0) != (negativeState ? 1 : 0));
}

CVEditErase* CVEditErase::MakeNext(CQUILLARNView* owner) const { return new (std::nothrow) CVEditErase(owner); }

// MakeNext is virtual, so a cut inherits this method and still gets a cut as its successor.
CVEdit* CVEditErase::CreateNext(CQUILLARNView* owner) {
  return WithFigureOf(*this, std::unique_ptr<CVEditErase>(MakeNext(owner ? owner : view)));
}

CVEditCut::CVEditCut(CQUILLARNView* owner) : CVEditErase(owner) {
  progressTextId = 1521;
  failureMessageId = 1151;
  copiesToClipboard = 1;
}

CVEditErase* CVEditCut::MakeNext(CQUILLARNView* owner) const { return new (std::nothrow) CVEditCut(owner); }

// ---- copy and select area ----

CVEditCopy::CVEditCopy(CQUILLARNView* owner) : CVEdit(owner) {
  progressTextId = 1518;
  failureMessageId = 1153;
  capabilities = kCapCopy;
  copiesToClipboard = 1;
}

BOOL CVEditCopy::CanInsertVertex() const {
  return shape && shape->IsComplete() && shape->GetHitCode() == kDragSegment ? TRUE : FALSE;
}

BOOL CVEditCopy::CanDeleteVertex() const { return VertexDeletable(shape); }

// The base colours are used only when TakeRubberBandColors reports that it has not set any.
void CVEditCopy::UpdateDrawColors(BOOL preview) {
  if (!TakeRubberBandColors(preview)) CVEdit::UpdateDrawColors(preview);
}

CVEditCopy* CVEditCopy::MakeNext(CQUILLARNView* owner) const { return new (std::nothrow) CVEditCopy(owner); }

CVEdit* CVEditCopy::CreateNext(CQUILLARNView* owner) {
  return WithFigureOf(*this, std::unique_ptr<CVEditCopy>(MakeNext(owner ? owner : view)));
}

BOOL CVEditCopy::CreateShape(CVEdit* target) { return Install(shapeKind, target ? target : this); }

// The outline is shown only while the operation is started; once it is finished, nothing of the
// copy is drawn.
void CVEditCopy::Draw(plat::HDC dc, const RECT* rect, CQUILLARNView*, BOOL applied) {
  if (shape && IsStarted()) shape->DrawShapeOutline(dc, rect, nullptr, FALSE, applied);
}

BOOL CVEditCopy::OnLButtonUp(unsigned flags, int x, int y) { return shape ? shape->OnLButtonUp(flags, x, y) : FALSE; }

BOOL CVEditCopy::OnMouseMove(unsigned flags, int x, int y) { return shape ? shape->OnMouseMove(flags, x, y) : FALSE; }

BOOL CVEditCopy::OnLButtonDown(unsigned, int x, int y) {
  if (!shape || IsDrawn()) return FALSE;
  // The real mouse flags are replaced, so a Control key held during the press does not reach the
  // figure. Moves, releases and double clicks do pass their flags on.
  if (shape->OnLButtonDown(kFlagCopyPress, x, y)) {
    Finish();
    return TRUE;
  }
  return FALSE;
}

BOOL CVEditCopy::OnLButtonDblClk(unsigned flags, int x, int y) {
  if (!shape || IsDrawn()) return FALSE;
  if (shape->OnLButtonDblClk(flags, x, y)) {
    Finish();
    return TRUE;
  }
  return FALSE;
}

BOOL CVEditCopy::Finish() {
  // The copy keeps its own transparency: it is never painted.
  const int keepTransparent = transparent, keepMode = fillMode, keepValue = transparencyValue;
  // The base call takes over the view's transparency settings, so the three fields are saved
  // before it and restored after it.
  CVEdit::Finish();
  transparent = keepTransparent, fillMode = keepMode, transparencyValue = keepValue;
  return TRUE;
}

CVEditSelectArea::CVEditSelectArea(CQUILLARNView* owner) : CVEditCopy(owner) {
  progressTextId = 1568;
  failureMessageId = 1268;
}

// Without a figure the result is an empty rectangle at the origin, so callers get defined values
// in any case.
RECT* CVEditSelectArea::GetBoundingRect(RECT* rect) const {
  *rect = shape ? shape->GetBoundField() : RECT{0, 0, 0, 0};
  return rect;
}

// `preview` is ignored: the selection has the rubber band colour in both cases. Without a page the
// colours stay as they were.
void CVEditSelectArea::UpdateDrawColors(BOOL) {
  PageState page;
  if (!ReadPage(&page)) return;
  foreColor = Site()->GetEditColorOptions().rubberBandColor;
  backColor = page.dib->ValueToColor(backValue);
}

CVEditCopy* CVEditSelectArea::MakeNext(CQUILLARNView* owner) const {
  return new (std::nothrow) CVEditSelectArea(owner);
}

BOOL CVEditSelectArea::OnLButtonUp(unsigned, int x, int y) {
  return shape ? shape->OnLButtonUp(kFlagControl, x, y) : FALSE;
}

// The figure receives 0x18, both flags together, whatever keys are down. Its answer is dropped and
// FALSE returned, because TRUE would report the selection as finished.
BOOL CVEditSelectArea::OnLButtonDown(unsigned, int x, int y) {
  if (shape) shape->OnLButtonDown(kFlagControl | kFlagCopyPress, x, y);
  return FALSE;
}

BOOL CVEditSelectArea::OnLButtonDblClk(unsigned, int x, int y) {
  if (shape) shape->OnLButtonDblClk(kFlagControl, x, y);
  return FALSE;
}

// CVEdit::Finish is not called, so the selection stays open for further work. A missing figure,
// site or device context just means there is no tracker to remove.
BOOL CVEditSelectArea::Finish() {
  IEditSite* site = Site();
  if (shape && site && site->GetEditDC()) shape->DrawTracker(site->GetEditDC());
  return TRUE;
}

}  // namespace kelda

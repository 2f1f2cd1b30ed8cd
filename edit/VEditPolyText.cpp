/*
 * Places text along a polyline the user draws with the mouse, then burns it into page pixels.
 * Mouse calls go to the polyline in shape; once it is complete, the settings dialog fills the text
 * members and LayoutText rebuilds runs_ and bases_ from them, so a change of vertices must be
 * followed by a new layout. Until Finish the runs stand under a reversible guide line; afterwards
 * the text counts as drawn, and StepBack can reopen it. RenderImage and RenderStrip burn bases,
 * then the underline, then the text, so that later parts lie over earlier ones.
 */
#include "edit/VEditPolyText.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEditText.h"
#include "edit/VEditTextHelpers.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolLine.h"
#include "edit/tools/VEditToolPolygon.h"
#include "edit/tools/VEditToolText.h"
#include "image/Dib.h"

namespace kelda {
namespace {

using textedit::Meet;
using textedit::Ordered;
using textedit::MarkModified;
using textedit::Raised;

// The polyline's mouse modes: snapping, the owner redrawing, the final drawing reversible.
constexpr unsigned kSnap = CVEditToolLine::kSnap, kOwnerRedraws = CVEditToolLine::kOwnerRedraws,
                   kXorFinal = CVEditToolLine::kXorFinal;
constexpr int kCapText = 0x200;

// An empty rectangle adds nothing, so a sum may start from zeros: {0,0,0,0} with {50,60,90,80}
// gives {50,60,90,80}, not a box stretched to the origin.
RECT Union(const RECT& a, const RECT& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  if (b.right <= b.left || b.bottom <= b.top) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The polyline's pen width for a scope.
class PenWidth {
 public:
  // The old width is read in the initializer list, before the body replaces it. A null shape is
  // accepted and makes the whole scope do nothing.
  PenWidth(CVEditTool* shape, int width) : shape_(shape), kept_(shape ? shape->GetPenWidth() : 0) {
    if (shape_) shape_->SetPenWidth(width);
  }
  ~PenWidth() {
    if (shape_) shape_->SetPenWidth(kept_);
  }
  PenWidth(const PenWidth&) = delete;
  PenWidth& operator=(const PenWidth&) = delete;

 private:
  // Not owned, and used again by the destructor, so the shape must not be replaced (CreateShape
  // deletes the old one) while such a scope is open.
  CVEditTool* shape_;
  int kept_;
};

}  // namespace

// livePreview decides whether runs and bases show before Finish; it is off for a rapid view and on
// without an owner.
CVEditPolyText::CVEditPolyText(CQUILLARNView* owner) : CVEditLine(owner) {
  capabilities |= kCapText;
  livePreview = owner && owner->IsRapidView() ? 0 : 1;
}

CVEditPolyText::~CVEditPolyText() { ClearLayout(); }

// The cast is unchecked; it holds because CreateShape puts a CVEditToolLine into shape. A null
// shape stays null.
CVEditToolLine* CVEditPolyText::Polyline() const { return static_cast<CVEditToolLine*>(shape); }

BOOL CVEditPolyText::CanDeleteVertex() const { return shape && shape->CanDeleteVertex() ? TRUE : FALSE; }

// Covers the polyline and the runs but not the bases; ShownArea adds those where a repaint needs
// them.
RECT* CVEditPolyText::GetBoundingRect(RECT* rect) const {
  RECT r = shape ? shape->GetBoundRect() : RECT{0, 0, 0, 0};
  for (const CVEditToolText* t : runs_) r = Union(r, t->GetBoundRect());
  *rect = r;
  return rect;
}

RECT* CVEditPolyText::GetUpdateRect(RECT* rect) const {
  RECT r = shape ? shape->GetPrevRect() : RECT{0, 0, 0, 0};
  for (const CVEditToolText* t : runs_) r = Union(r, t->GetPrevRect());
  *rect = r;
  return rect;
}

// One colour routine serves text and base: it picks the base's colours only while drawingBase is
// raised and baseFill is on.
void CVEditPolyText::UpdateDrawColors(BOOL preview) { TextDrawColors(*this, preview, drawingBase && baseFill); }

void CVEditPolyText::UpdateRenderColors() { TextRenderColors(*this, drawingBase && baseFill); }

// The order matters at the top: charWidth is computed from the cellHeight just set. A cell height
// of 40 with a ratio of 0.5 gives 20, and any fraction is cut off. Without a polyline there is no
// scale from millimetres, so both become 0.
void CVEditPolyText::TakeSettings(const TextSettings& s) {
  CVEditToolLine* line = Polyline();
  cellHeight = line ? line->PageMmToPixels(s.height) : 0;
  widthRatio = s.widthRatio;
  charWidth = static_cast<int>(cellHeight * widthRatio);
  faceName = s.faceName;
  text = s.text;
  bold = s.bold, italic = s.italic, strikeOut = s.strikeOut, underline = s.underline;
  charSet = s.charSet;
  baseFill = s.baseFill ? 1 : 0;
  autoSize = s.autoSize ? 1 : 0;
  alignment = s.arrange, side = s.place, direction = s.dir;
  if (line && view) line->SetPenWidth(view->GetLineWidth());
}

// The settings are stored after a cancel too, with the second argument telling the two apart, but
// this object's own members change only on OK.
BOOL CVEditPolyText::EditSettings() {
  TextSettings s = LoadTextSettings();
  const BOOL ok = RunTextSettingsDialog(&s, TRUE);
  StoreTextSettings(s, !ok);
  if (!ok) return FALSE;
  TakeSettings(s);
  return TRUE;
}

// Shows a run when the text is finished, or in live preview once the polyline is complete and no
// vertex is being moved. Unless the text is drawn, shape must not be null here; the callers check
// it.
void CVEditPolyText::DrawRun(plat::HDC dc, CVEditToolText* run, const RECT* rect, BOOL applied) {
  const bool shown = IsDrawn() || (IsStarted() && shape->IsComplete() && !shape->IsMoving() && livePreview);
  if (!shown || !run || run->GetText().empty() || run->GetPoints().empty()) return;
  run->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
}

void CVEditPolyText::DrawBase(plat::HDC dc, CVEditToolPolygon* polygon, const RECT* rect, BOOL applied) {
  const bool shown = IsDrawn() || (IsStarted() && shape->IsComplete() && !shape->IsMoving() && livePreview);
  if (!shown || !polygon) return;
  {
    Raised on(drawingBase);
    UpdateDrawColors(FALSE);
    polygon->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
  }
  // Must stay outside the scope above: with drawingBase lowered again this brings back the text
  // colours, otherwise the runs drawn next would take the base's.
  UpdateDrawColors(FALSE);
}

// The pen is reversible, so a second call at the same place erases the first. Both calls need the
// same width, hence the fixed 1 whatever the underline's width is.
void CVEditPolyText::DrawGuide(plat::HDC dc) {
  if (!shape) return;
  PenWidth thin(shape, 1);
  shape->RenderShape(dc, nullptr, nullptr, -1, FALSE, TRUE);
  shape->DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
}

// Bases go first so that they cover no text, and the guide last. lineFirst puts the underline
// beneath the text, otherwise it lies over it.
void CVEditPolyText::RedrawLayout(bool lineFirst) {
  IEditSite* site = Site();
  plat::HDC dc = site ? site->GetEditDC() : nullptr;
  if (!dc || !shape) return;
  if (baseFill)
    for (CVEditToolPolygon* p : bases_) DrawBase(dc, p, nullptr, FALSE);
  if (underline && lineFirst) shape->RenderShape(dc, nullptr, nullptr, -1, FALSE, FALSE);
  for (CVEditToolText* t : runs_) DrawRun(dc, t, nullptr, FALSE);
  if (underline && !lineFirst) shape->RenderShape(dc, nullptr, nullptr, -1, FALSE, FALSE);
  DrawGuide(dc);
}

RECT CVEditPolyText::ShownArea() const {
  RECT area;
  GetBoundingRect(&area);
  for (const CVEditToolPolygon* p : bases_) area = Union(area, p->GetBoundRect());
  return area;
}

void CVEditPolyText::RemoveLayout() {
  // Measured before the layout is cleared; afterwards only the polyline's own bounds would be
  // left, and the old text would stay on screen.
  const RECT area = ShownArea();
  ClearLayout();
  if (IEditSite* site = Site()) site->RepaintEditArea(area);
}

void CVEditPolyText::DropPolyline() {
  if (!shape) return;
  shape->SetDrawing(FALSE);
  shape->SetComplete(FALSE);
  shape->SetMoving(FALSE);
  shape->SetDrawn(FALSE);
  shape->SetTracker(nullptr);
  if (IEditSite* site = Site()) site->ClipCursorToView(FALSE);
}

// The view is told for as long as the dialog runs, and the mark is taken back after OK and cancel
// alike.
BOOL CVEditPolyText::RunSettings() {
  if (view) view->SetDialogRunning(TRUE);
  const BOOL ok = EditSettings();
  if (view) view->SetDialogRunning(FALSE);
  return ok;
}

// While the line is being edited, the underline lies over the text and the guide on top; once
// drawn, the underline goes beneath the text and there is no guide.
void CVEditPolyText::Draw(plat::HDC dc, const RECT* given, CQUILLARNView*, BOOL applied) {
  if (!shape) return;
  const RECT* rect = textedit::ImageAreaOf(given, applied);
  if (IsStarted()) {
    if (baseFill)
      for (CVEditToolPolygon* p : bases_) DrawBase(dc, p, rect, applied);
    for (CVEditToolText* t : runs_) DrawRun(dc, t, rect, applied);
    if (underline && shape->IsComplete()) shape->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
    DrawGuide(dc);
  } else if (IsDrawn()) {
    if (baseFill)
      for (CVEditToolPolygon* p : bases_) DrawBase(dc, p, rect, applied);
    if (underline) shape->RenderShape(dc, rect, nullptr, -1, applied, FALSE);
    for (CVEditToolText* t : runs_) DrawRun(dc, t, rect, applied);
  }
}

BOOL CVEditPolyText::OnMouseMove(unsigned flags, int x, int y) {
  if (!shape) return FALSE;
  PenWidth thin(shape, 1);
  return shape->OnMouseMove(flags | kSnap, x, y);
}

// Returns TRUE only when the click finished the text. A drawn text ignores clicks, a complete
// polyline takes them as confirming or editing, and otherwise they place vertices.
BOOL CVEditPolyText::OnLButtonDown(unsigned flags, int x, int y) {
  if (!shape || IsDrawn()) return FALSE;
  IEditSite* site = Site();
  plat::HDC dc = site ? site->GetEditDC() : nullptr;
  if (shape->IsComplete() && !shape->IsMoving()) {
    DrawGuide(dc);  // erased
    BOOL confirm = FALSE;
    {
      PenWidth thin(shape, 1);
      confirm = shape->OnLButtonDown(flags | kSnap | kOwnerRedraws, x, y);
    }
    if (confirm) {
      // Finish begins by drawing the guide to erase it, so the guide erased above has to be put
      // back first.
      DrawGuide(dc);
      Finish();
      return TRUE;
    }
    // The click may begin a move, which would leave the laid-out text in the wrong place;
    // OnLButtonUp lays it out again after a move.
    RemoveLayout();
    DrawGuide(dc);
    return FALSE;
  }
  PenWidth thin(shape, 1);
  shape->OnLButtonDown(IsStarted() ? flags : 0, x, y);
  return FALSE;
}

BOOL CVEditPolyText::OnLButtonDblClk(unsigned flags, int x, int y) {
  if (!shape || !IsStarted()) return FALSE;
  {
    // This scope has to close before the dialog runs: TakeSettings sets the real line width, and a
    // later restore would overwrite it with the old one.
    PenWidth thin(shape, 1);
    shape->OnLButtonDblClk(flags | kXorFinal, x, y);
  }
  if (!shape->IsComplete() || shape->IsMoving()) return FALSE;
  MarkModified(*this);
  const BOOL ok = RunSettings();
  if (ok) {
    UpdateDrawColors(TRUE);
    LayoutText();
  } else {
    DropPolyline();
  }
  // One repaint shows the outcome, the layout under its guide or nothing. Drawing the layout and
  // the guide over a repaint that had drawn the guide already took the guide away where no base
  // covered it (drawn twice, its reversible pen erases it).
  if (IEditSite* site = Site()) site->RepaintEditArea(ShownArea());
  return FALSE;
}

BOOL CVEditPolyText::OnLButtonUp(unsigned flags, int x, int y) {
  if (!shape) return FALSE;
  if (!shape->IsMoving()) {
    shape->OnLButtonUp(flags | kXorFinal, x, y);
    return FALSE;
  }
  {
    // Closed before the redraw, so that the underline below is drawn at its real width instead of
    // 1.
    PenWidth thin(shape, 1);
    shape->OnLButtonUp(flags | kOwnerRedraws, x, y);
  }
  LayoutText();
  RedrawLayout(false);
  return FALSE;
}

// Turns the edited polyline into a drawn text: erases the guide, makes a layout if there is none,
// and takes over the page's state and the site's transparency.
BOOL CVEditPolyText::Finish() {
  IEditSite* site = Site();
  if (site) DrawGuide(site->GetEditDC());
  if (runs_.empty()) {
    UpdateDrawColors(TRUE);
    LayoutText();
  }
  if (shape) {
    shape->SetComplete(FALSE);
    shape->SetMoving(FALSE);
    shape->SetDrawn(TRUE);
    // The history starts again with the finished shape as its first entry.
    shape->ClearUndo();
    shape->RecordUndo();
  }
  ReloadPageColors();
  UpdateDrawColors(TRUE);
  PageState page;
  const bool havePage = ReadPage(&page);
  if (havePage) negativeState = page.negative ? 1 : 0, mirrorState = page.mirror ? 1 : 0;
  if (site) {
    SetTransparent(site->GetTransparentOn(), site->GetFillMode());
    transparencyValue = site->GetTransparencyValue();
  }
  onImage = 0;
  if (shape && havePage) {
    RECT bound, meet;
    GetBoundingRect(&bound);
    // The shape's bounds become those of line and text together, cut to the page: on a page 1000
    // by 800, {900,700,1100,750} becomes {900,700,1000,750}. Wholly off the page, the bounds stay
    // and onImage remains 0.
    if (Meet(Ordered(bound), RECT{0, 0, page.width, page.height}, &meet)) {
      shape->SetBoundRect(meet);
      onImage = 1;
    }
  }
  return TRUE;
}

// Goes back one stage: drawn text to editable polyline, complete polyline to the settings dialog,
// unfinished polyline to one vertex fewer or to none. Returns -1 where there is nothing to step
// back.
int CVEditPolyText::StepBack() {
  CVEditToolLine* line = Polyline();
  if (!line) return -1;
  IEditSite* site = Site();
  if (line->IsDrawn()) {
    line->SetDrawn(FALSE);
    line->SetDrawing(FALSE);
    line->SetComplete(TRUE);
    UpdateDrawColors(TRUE);
    if (CDrawFrame* t = line->GetTracker()) t->color = foreColor;
    return 1;
  }
  line->ClearUndo();
  if (line->IsComplete()) {
    RemoveLayout();
    if (RunSettings()) {
      UpdateDrawColors(TRUE);
      LayoutText();
      RedrawLayout(false);
    } else {
      DropPolyline();
    }
    return 2;
  }
  std::vector<POINT> pts = line->GetPoints();
  if (line->IsDrawing() && pts.size() > 2) {
    // The last fixed vertex goes; the rubber band runs from the one before it.
    if (site) DrawPreview(1, site->GetEditDC(), nullptr, TRUE);
    // The last point is the moving end of the rubber band, so the last fixed one is second from
    // the end: A, B, C, mouse becomes A, B, mouse. More than two points are required, so at least
    // one fixed vertex remains.
    pts.erase(pts.end() - 2);
    line->SetPoints(std::move(pts));
    line->SetTracker(nullptr);
    CQUILLARNDoc* doc = site ? site->GetEditDocument() : nullptr;
    // The modified mark is removed only when no page is edited and no other unsaved change is
    // recorded.
    if (doc && !doc->IsAnyPageEdited() && !doc->m_bUnsavedChange && doc->IsModified()) doc->SetModifiedFlag(FALSE);
    if (site) {
      DrawPreview(1, site->GetEditDC(), nullptr, TRUE);
      site->ClipCursorToView(TRUE);
    }
    return 2;
  }
  if (line->IsDrawing()) {
    if (site) DrawPreview(1, site->GetEditDC(), nullptr, TRUE);
    line->Reset();
    if (site) site->ClipCursorToView(FALSE);
    // The line is reset in both cases, but a committed edit still reports -1.
    return committed ? -1 : 1;
  }
  return -1;
}

// Checked first, so that without a step to undo the layout stays in place. With one, the text must
// be laid out again along the restored vertices.
BOOL CVEditPolyText::UndoShapeStep() {
  if (!shape || !shape->CanUndo()) return FALSE;
  RemoveLayout();
  if (!CVEdit::UndoShapeStep()) return FALSE;
  LayoutText();
  RedrawLayout(true);
  return TRUE;
}

BOOL CVEditPolyText::RedoShapeStep() {
  if (!shape || !shape->CanRedo()) return FALSE;
  RemoveLayout();
  CVEdit::RedoShapeStep();
  LayoutText();
  RedrawLayout(true);
  return TRUE;
}

// The caller owns the result. Until release the pointer frees the new object if its shape cannot
// be made.
CVEdit* CVEditPolyText::CreateNext(CQUILLARNView* owner) {
  std::unique_ptr<CVEditPolyText> next(new (std::nothrow) CVEditPolyText(owner ? owner : view));
  if (!next) return nullptr;
  next->editKind = editKind;
  if (!next->CreateShape(nullptr)) return nullptr;
  return next.release();
}

// The new line is made before the old shape is deleted, so a failed allocation leaves the target
// as it was.
BOOL CVEditPolyText::CreateShape(CVEdit* target) {
  if (!target) target = this;
  auto* line = new (std::nothrow) CVEditToolLine(target);
  if (!line) return FALSE;
  delete target->shape;
  target->shape = line;
  return TRUE;
}

// Polyline, runs and bases are turned together, and the new state is recorded last; a repeated
// call finds the states equal and does nothing.
void CVEditPolyText::SyncMirrorState() {
  PageState page;
  if (!shape || !ReadPage(&page) || (page.mirror ? 1 : 0) == (mirrorState ? 1 : 0)) return;
  shape->UpdateMirrorTwins();
  for (CVEditToolText* t : runs_) t->UpdateMirroredRects();
  for (CVEditToolPolygon* p : bases_) p->UpdateMirroredRects();
  mirrorState = page.mirror ? 1 : 0;
}

// The result is that of the new layout and does not tell whether a vertex was inserted.
BOOL CVEditPolyText::InsertVertex(int x, int y) {
  if (shape) shape->InsertVertex(x, y);
  return LayoutText();
}

BOOL CVEditPolyText::DeleteVertex() {
  if (shape) shape->DeleteVertex();
  return LayoutText();
}

void CVEditPolyText::WriteTextRow(const BYTE* mask, BYTE* dest, int x, int count, int value) {
  PageState page;
  WriteTextMaskRow(ReadPage(&page) ? page.bitCount : 0, mask, dest, x, count, value);
}

BOOL CVEditPolyText::RenderImage(img::CDib* image, const RECT* given) {
  if (!image) return TRUE;
  const RECT area = given ? Ordered(*given) : RECT{0, 0, image->GetWidth(), image->GetHeight()};
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  if (baseFill) {
    // Bases pair with runs by index, and the loop stops at the shorter list.
    for (size_t i = 0; i < runs_.size() && i < bases_.size(); ++i) {
      RECT meet;
      if (!Meet(area, Ordered(bases_[i]->GetBoundRect()), &meet)) continue;
      {
        Raised on(drawingBase);
        UpdateRenderColors();
      }
      // Made relative to the area's corner: with area.left at 100, a base starting at 130 starts
      // at 30 here.
      const RECT local{meet.left - area.left, meet.top - area.top, meet.right - area.left, meet.bottom - area.top};
      RenderViaCopy(image, POINT{area.left, area.top}, local, foreColor, backColor, 0, 0, palette.data(), bases_[i]);
    }
  }
  if (underline && shape) CVEditBrush::RenderImage(image, given);
  for (CVEditToolText* t : runs_) {
    if (t->GetText().empty()) continue;
    TextBurn burn(this, t, [this](const BYTE* m, BYTE* d, int x, int n, int v) { WriteTextRow(m, d, x, n, v); });
    burn.IntoImage(image, area);
  }
  return TRUE;
}

// Burns in the same order as RenderImage, but straight into the strip's rows, so the bases'
// colours are turned into pixel values first.
BOOL CVEditPolyText::RenderStrip(BYTE* rows, img::CDib* image, RECT strip) {
  if (!rows || !image) return TRUE;
  std::vector<RGBQUAD> palette(256);
  image->GetPalette(palette.data());
  if (baseFill) {
    for (size_t i = 0; i < runs_.size() && i < bases_.size(); ++i) {
      RECT meet;
      if (!Meet(strip, Ordered(bases_[i]->GetBoundRect()), &meet)) continue;
      {
        Raised on(drawingBase);
        UpdateRenderColors();
      }
      // Rows count from the strip's top: a strip from 512 to 1024 meets a base from 500 to 530 in
      // rows 0 to 18.
      const RECT range{meet.left - strip.left, meet.top - strip.top, meet.right - strip.left, meet.bottom - strip.top};
      RenderMaskedStrip(rows, nullptr, strip, range, ColorToPixelValue(image, foreColor),
                        ColorToPixelValue(image, backColor), 0, 0, palette.data(), 0, bases_[i]);
    }
  }
  if (underline && shape) CVEditBrush::RenderStrip(rows, image, strip);
  for (CVEditToolText* t : runs_) {
    if (t->GetText().empty()) continue;
    TextBurn burn(this, t, [this](const BYTE* m, BYTE* d, int x, int n, int v) { WriteTextRow(m, d, x, n, v); });
    burn.IntoStrip(rows, image, strip);
  }
  return TRUE;
}

}  // namespace kelda

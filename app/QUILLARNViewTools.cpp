// The main view's display tools: the loupe drawn into the view, panning with the mouse, the link
// to the bird's-eye frame and to the magnifier, the measuring commands and the image information.

#include <algorithm>
#include <cmath>

#include "app/BirdsEyeView.h"
#include "app/FrameOptions.h"
#include "app/ImageFileDialog.h"
#include "app/ViewCursors.h"
#include "app/KeldaStrings.h"
#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "app/ViewHost.h"
#include "edit/VEdit.h"
#include "image/Dib.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

// The edit kinds during which the loupe and pan commands wait: paste, transparent paste, rub-out
// and brush.
constexpr int kFirstStrokeKind = 3;
constexpr int kLastStrokeKind = 6;

// Drops the fraction toward zero, so 2.7 gives 2 and -2.7 gives -2.
int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// Right and bottom edges are exclusive: rectangles that only touch, such as 0..10 and 10..20, do
// not meet.
bool Meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// ---- shared rules -------------------------------------------------------------------------------

BOOL CQUILLARNView::EditShapeOpen() const { return currentEdit_ && currentEdit_->IsStarted() && !currentEdit_->HasShape(); }

// Two things block a mode change: a stroke edit (kinds 3 to 6) that has started but has no shape
// yet, and a zoom drag under way. Other open edits do not block it.
BOOL CQUILLARNView::RefuseModeCommand() const {
  return (EditShapeOpen() && editKind_ >= kFirstStrokeKind && editKind_ <= kLastStrokeKind) || GetZoomDragState() != 0;
}

// The cursor limit is shared by the edits, the tools, the loupe and panning. Leaving a mode may
// lift it only when neither an open edit shape nor a busy tool still relies on it.
void CQUILLARNView::FreeClipUnlessBusy() {
  if (!EditShapeOpen() && !IsToolBusy()) ClipCursorToView(FALSE);
}

// ui::ClipCursor takes screen coordinates, so both corners of the client area are converted first.
// A null rectangle lifts the limit, which is also what happens while the view has no window.
void CQUILLARNView::ClipCursorToView(BOOL clip) {
  cursorClipped_ = clip;
  if (!clip || !IsCreated()) {
    ui::ClipCursor(nullptr);
    return;
  }
  const RECT c = GetClientRect();
  const POINT tl = ClientToScreen(POINT{c.left, c.top});
  const POINT br = ClientToScreen(POINT{c.right, c.bottom});
  const RECT screen{tl.x, tl.y, br.x, br.y};
  ui::ClipCursor(&screen);
}

// The lens is taken off the screen before the mode is dropped. The cursor limit is left to the
// caller, as it is in LeavePan.
void CQUILLARNView::LeaveLoupe() {
  if (loupeShown_) EndLoupe();
  loupeMode_ = FALSE;
}

void CQUILLARNView::LeavePan() {
  panDragging_ = FALSE;
  panMode_ = FALSE;
}

// ---- mode commands ------------------------------------------------------------------------------

void CQUILLARNView::OnViewLoupe() {
  if (RefuseModeCommand()) return ui::Beep(ui::MB_ICONEXCLAMATION);
  // The lens or the pan mode is put away before the flag flips, so that turning the loupe on does
  // not leave both modes active.
  if (loupeShown_) {
    EndLoupe();
    FreeClipUnlessBusy();
  } else if (panMode_) {
    LeavePan();
    FreeClipUnlessBusy();
  }
  // Only the mode changes here; the lens itself appears when ShowLoupe runs. The cursor is then
  // asked for again, because it depends on the mode and the mouse may not move for a while.
  loupeMode_ = !loupeMode_;
  if (IsCreated() && !OnSetCursor(1, ui::WM_MOUSEMOVE)) ui::SetCursor(*this, ui::IDC_ARROW);
}

// The counterpart of OnViewLoupe: leaving pan also drops a drag in progress, and entering it
// removes the lens and the loupe mode first.
void CQUILLARNView::OnViewPan() {
  if (RefuseModeCommand()) return ui::Beep(ui::MB_ICONEXCLAMATION);
  if (panMode_) {
    panDragging_ = FALSE;
    FreeClipUnlessBusy();
  } else if (loupeMode_) {
    if (loupeShown_) {
      EndLoupe();
      FreeClipUnlessBusy();
    }
    loupeMode_ = FALSE;
  }
  panMode_ = !panMode_;
  if (!IsCreated()) return;
  if (panMode_) {
    ui::SetCursor(*this, kCursorPan);
  } else if (currentEdit_) {
    // When pan ends over a current edit, the edit gets its own cursor back. A shown cursor id of 0
    // means it has none to offer, and the arrow is used.
    currentEdit_->SetCursorById(currentEdit_->GetCursorId());
    ui::SetCursor(*this, currentEdit_->GetShownCursorId() ? uint32_t(currentEdit_->GetShownCursorId()) : uint32_t(ui::IDC_ARROW));
  } else {
    ui::SetCursor(*this, ui::IDC_ARROW);
  }
}

void CQUILLARNView::OnUpdateViewTool(ui::CommandState& s) { s.Enable(!IsFrameIconic()); }

void CQUILLARNView::OnUpdateViewLoupe(ui::CommandState& s) {
  OnUpdateViewTool(s);
  s.SetCheck(loupeMode_ ? 1 : 0);
}

void CQUILLARNView::OnUpdateViewPan(ui::CommandState& s) {
  OnUpdateViewTool(s);
  s.SetCheck(panMode_ ? 1 : 0);
}

void CQUILLARNView::OnUpdateViewBirdsEye(ui::CommandState& s) {
  OnUpdateViewTool(s);
  s.SetCheck(birdsEyeShown_ ? 1 : 0);
}

// The running edit is ended before the tool state is set, so that an edit and a measuring tool do
// not both claim the next clicks. OnViewMeasure keeps the same order.
void CQUILLARNView::OnViewMeasureBase() {
  EndCurrentEdit();
  SetToolState(6);
}

void CQUILLARNView::OnViewMeasure() {
  EndCurrentEdit();
  SetToolState(8);
}

void CQUILLARNView::OnViewImageInfo() {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc) return;
  // The dialog can move the document to another page. The number is compared before and after, and
  // size, zoom and the other views are renewed only when it differs.
  const int before = doc->GetCurrentPage();
  CImageFileDialog::RunDocumentInfo(*doc);
  if (doc->GetCurrentPage() == before) return;
  img::CDib* dib = GetCurrentDib();
  SetImageSize(dib ? SIZE{dib->GetWidth(), dib->GetHeight()} : SIZE{0, 0}, SIZE{100, 100}, SIZE{10, 10});
  ZoomToFit();
  UpdateWindow();
  UpdatePageNumber();
  if (ui::Document* d = ui::View::GetDocument()) d->UpdateAllViews(this, kHintPageNumber, nullptr);
}

// ---- bird's-eye ---------------------------------------------------------------------------------

CBirdsEyeView* CQUILLARNView::GetBirdsEyeView() const {
  // With a document, its list of views alone decides, and the frame member is not consulted. The
  // member serves only a view without a document, and then only while the frame is not closed.
  if (const ui::Document* d = ui::View::GetDocument()) {
    for (ui::View* v : d->Views())
      if (auto* b = dynamic_cast<CBirdsEyeView*>(v)) return b;
    return nullptr;
  }
  return birdsEyeFrame_ && !birdsEyeFrame_->IsClosed() ? birdsEyeFrame_->GetView() : nullptr;
}

void CQUILLARNView::HideBirdsEye() {
  if (CBirdsEyeView* b = GetBirdsEyeView()) b->GetFrame().ShowWindow(ui::SW_HIDE);
}

void CQUILLARNView::ShowBirdsEye() {
  if (CBirdsEyeView* b = GetBirdsEyeView()) b->GetFrame().ShowWindow(ui::SW_SHOW);
}

// Does nothing unless the bird's-eye is marked as shown, so PanTo can call it after every step.
void CQUILLARNView::RefreshBirdsEye() {
  CBirdsEyeView* b = GetBirdsEyeView();
  if (!b || !birdsEyeShown_) return;
  b->Invalidate(false);
  b->RefreshVisibleRect();
}

void CQUILLARNView::DestroyRetiredBirdsEye() { retiredBirdsEye_.reset(); }

void CQUILLARNView::OnViewBirdsEye() {
  // The closing frame's own notice is never refused: the flag follows the frame.
  const bool closing = birdsEyeFrame_ && birdsEyeFrame_->IsClosed();
  // Tool states 1 to 5 and 10 to 22 refuse the command. The states set by the measuring commands,
  // 6 and 8, do not, so the bird's-eye can be switched while measuring.
  if (!closing && ((toolState_ >= 1 && toolState_ <= 5) || (toolState_ >= 10 && toolState_ <= 22)))
    return ui::Beep(ui::MB_ICONEXCLAMATION);
  // A closing frame is still in its own call here, so it is set aside instead of being destroyed
  // under its feet. The move empties birdsEyeFrame_, and the next ordinary toggle frees the
  // retired frame.
  if (closing) retiredBirdsEye_ = std::move(birdsEyeFrame_);
  else DestroyRetiredBirdsEye();
  birdsEyeShown_ = !birdsEyeShown_;
  // The overlays are hidden while windows appear or vanish. Each way out below this line must
  // bring them back with HideOverlays(FALSE).
  HideOverlays(TRUE);
  if (CBirdsEyeView* b = GetBirdsEyeView()) {
    b->GetFrame().ShowWindow(birdsEyeShown_ ? ui::SW_SHOW : ui::SW_HIDE);
    UpdateWindow();
    HideOverlays(FALSE);
    return;
  }
  // A new frame only when the overview is wanted: the closing frame's notice turns it off.
  if (birdsEyeShown_ && IsCreated()) {
    // The frame is stored only after Create succeeds. On failure the local pointer frees it and
    // the flag goes back, so the menu check does not claim a frame that is not there.
    auto frame = std::make_unique<CBirdsEyeFrame>();
    if (frame->Create(*this)) birdsEyeFrame_ = std::move(frame);
    else birdsEyeShown_ = FALSE;
  }
  HideOverlays(FALSE);
}

// ---- loupe --------------------------------------------------------------------------------------

void CQUILLARNView::DrawEdits(plat::HDC dc, const RECT* imageRect, const double* zoom) {
  CQUILLARNDoc* doc = GetDocument();
  if (!doc) return;
  // The applied edits read their factor from the view (GetEditZoom) while they draw.
  editZoom_ = zoom ? *zoom : 0.0;
  doc->DrawEdits(dc, imageRect, this);
  // The factor is valid only during the call. Left set, it would make later drawing of the edits
  // use the lens's magnification.
  editZoom_ = 0.0;
}

// Works out the piece of the page under the lens and the lens's place in the client area, centred
// on the image point p. With a width of 200 and a magnification of 4, hw is 200 / 4 * 0.5 = 25, so
// the source runs from p.x - 25 to p.x + 25.
CQUILLARNView::LoupeGeometry CQUILLARNView::LoupeAt(POINT p) const {
  const double m = loupeMagnification_;
  const int hw = Trunc(loupeWidth_ / m * 0.5), hh = Trunc(loupeHeight_ / m * 0.5);
  LoupeGeometry g;
  g.source = RECT{p.x - hw, p.y - hh, p.x + hw, p.y + hh};
  POINT z[2] = {{g.source.left, g.source.top}, {g.source.right, g.source.bottom}};
  // The lens size comes from converting the source corners, not from loupeWidth_, because
  // truncating hw and hh can make it smaller than the option asks for.
  ImageToZoomed(z, 2, &m);
  g.zw = z[1].x - z[0].x;
  g.zh = z[1].y - z[0].y;
  const POINT c = ImageToClient(p);
  g.lens = RECT{c.x - g.zw / 2, c.y - g.zh / 2, c.x + g.zw / 2, c.y + g.zh / 2};
  // Halving an odd size loses a pixel: zw = 101 gives 50 on each side, 100 in all, and the right
  // edge moves out by one to make 101 again.
  if (g.lens.right - g.lens.left < g.zw) ++g.lens.right;
  if (g.lens.bottom - g.lens.top < g.zh) ++g.lens.bottom;
  return g;
}

// Composes the lens in its own bitmap and copies it to dc in one step, which avoids flicker.
// offImage is used only when the source misses the page altogether. The caller must have saved the
// screen underneath first.
void CQUILLARNView::DrawLens(plat::HDC dc, const LoupeGeometry& g, COLORREF offImage) {
  img::CDib* dib = GetCurrentDib();
  const RECT image{0, 0, dib ? dib->GetWidth() : 0, dib ? dib->GetHeight() : 0};
  const int lw = g.lens.right - g.lens.left, lh = g.lens.bottom - g.lens.top;
  if (!dib || !Meets(g.source, image)) {
    plat::FillRect(dc, &g.lens, offImage);
  } else {
    plat::HDC lens = loupeLensDC_.get();
    // Covers the whole lens bitmap, which ShowLoupe makes two pixels larger than the lens each
    // way.
    const RECT all{0, 0, loupeWidth_ + 2, loupeHeight_ + 2};
    const RECT part{std::max(g.source.left, image.left), std::max(g.source.top, image.top),
                    std::min(g.source.right, image.right), std::min(g.source.bottom, image.bottom)};
    // Where the source reaches past the page edge, the drawing below leaves part of the lens
    // untouched, and the previous picture would show there without this fill.
    if (part.left != g.source.left || part.top != g.source.top || part.right != g.source.right ||
        part.bottom != g.source.bottom)
      plat::FillRect(lens, &all, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
    // The part of the page in the source, at its place in the lens, magnified.
    const double m = loupeMagnification_;
    // All three points are converted and then taken relative to the source corner. A source
    // starting at -10 with the page starting at 0 thus puts the page 10 magnified pixels into the
    // lens.
    POINT z[3] = {{g.source.left, g.source.top}, {part.left, part.top}, {part.right, part.bottom}};
    ImageToZoomed(z, 3, &m);
    const RECT dest{z[1].x - z[0].x, z[1].y - z[0].y, z[2].x - z[0].x, z[2].y - z[0].y};
    dib->Draw(lens, part, dest, plat::SRCCOPY, 0);
    // The edits are drawn with the lens's own origin: the source's top-left corner at (0, 0).
    DrawEdits(lens, &g.source, &m);
    plat::BitBlt(dc, g.lens.left, g.lens.top, lw, lh, lens, 0, 0, plat::SRCCOPY);
  }
  // Records where the lens now stands; MoveLoupe and ToggleLoupe need it to put the saved screen
  // back in the right place.
  loupeRect_ = g.lens;
  plat::FrameRectangle(dc, g.lens, RGB(0, 0, 255), plat::R2_COPYPEN);
}

// Creates the bitmaps, saves the screen under the lens and draws it. Pending painting is finished
// first, or the saved pixels would be out of date. Returns FALSE without a window or when a bitmap
// cannot be made.
BOOL CQUILLARNView::ShowLoupe(POINT p) {
  if (!IsCreated()) return FALSE;
  UpdateWindow();
  const FrameOptions& o = GetFrameOptions();
  // The options are brought into range because LoupeAt divides by the magnification and the
  // bitmaps need a size of at least 1.
  loupeMagnification_ = std::clamp(o.magnifyGlassScale, 1, 8);
  loupeWidth_ = std::max(o.magnifyGlassSizeX, 1);
  loupeHeight_ = std::max(o.magnifyGlassSizeY, 1);
  plat::HDC window = WindowDC();
  plat::UniqueDC lensDC(plat::CreateCompatibleDC(window));
  // Each object is made only if the one before it exists, so testing the last one covers them all.
  // On failure the locals release what was made and the members stay untouched.
  plat::UniqueBitmap lens(lensDC ? plat::CreateCompatibleBitmap(window, loupeWidth_ + 2, loupeHeight_ + 2) : nullptr);
  plat::UniqueDC saveDC(lens ? plat::CreateCompatibleDC(window) : nullptr);
  plat::UniqueBitmap save(saveDC ? plat::CreateCompatibleBitmap(window, loupeWidth_, loupeHeight_) : nullptr);
  if (!save) {
    ui::ShowMessage(kIdsCannotMagnify, ui::MB_ICONEXCLAMATION);
    return FALSE;
  }
  plat::SelectObject(lensDC.get(), lens.get());
  plat::SelectObject(saveDC.get(), save.get());
  loupeLensBitmap_ = std::move(lens);
  loupeLensDC_ = std::move(lensDC);
  loupeSaveBitmap_ = std::move(save);
  loupeSaveDC_ = std::move(saveDC);
  const LoupeGeometry g = LoupeAt(p);
  // The screen must be saved before the lens is drawn, otherwise the lens would be saved as part
  // of the background.
  plat::BitBlt(loupeSaveDC_.get(), 0, 0, g.lens.right - g.lens.left, g.lens.bottom - g.lens.top, window, g.lens.left,
               g.lens.top, plat::SRCCOPY);
  DrawLens(window, g, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  loupeShown_ = TRUE;
  return TRUE;
}

// Moves the lens without erasing it whole, which would flicker: only the uncovered strips are
// restored, then the saved screen is rebuilt for the new place and the lens is drawn there.
void CQUILLARNView::MoveLoupe(POINT p) {
  if (!loupeShown_ || !IsCreated()) return;
  plat::HDC window = WindowDC();
  const RECT old = loupeRect_;
  const LoupeGeometry g = LoupeAt(p);
  const RECT& nw = g.lens;
  const int ow = old.right - old.left, oh = old.bottom - old.top;
  // The strips of the old lens that the new one leaves: the screen from before.
  RECT strips[2]{};
  // An old lens at 100..300 whose left edge moves to 130 uncovers 100..130. The min and max keep a
  // long jump within the old lens: a new left edge at 400 restores 100..300 and no more.
  if (nw.left > old.left) strips[0] = RECT{old.left, old.top, std::min(nw.left, old.right), old.bottom};
  else if (nw.right < old.right) strips[0] = RECT{std::max(nw.right, old.left), old.top, old.right, old.bottom};
  if (nw.top > old.top) strips[1] = RECT{old.left, old.top, old.right, std::min(nw.top, old.bottom)};
  else if (nw.bottom < old.bottom) strips[1] = RECT{old.left, std::max(nw.bottom, old.top), old.right, old.bottom};
  for (const RECT& s : strips)
    if (s.right > s.left && s.bottom > s.top)
      plat::BitBlt(window, s.left, s.top, s.right - s.left, s.bottom - s.top, loupeSaveDC_.get(), s.left - old.left,
                   s.top - old.top, plat::SRCCOPY);
  // The new saved screen: the window where the old lens was not, the old saved screen where it was.
  plat::HDC lens = loupeLensDC_.get();
  const int lw = nw.right - nw.left, lh = nw.bottom - nw.top;
  // The lens bitmap serves as scratch space here, since DrawLens fills it again afterwards. This
  // copy still holds old lens pixels where the two places overlap; the next copy replaces them
  // with the saved screen.
  plat::BitBlt(lens, 0, 0, lw, lh, window, nw.left, nw.top, plat::SRCCOPY);
  const RECT both{std::max(old.left, nw.left), std::max(old.top, nw.top), std::min(old.right, nw.right),
                  std::min(old.bottom, nw.bottom)};
  if (both.right > both.left && both.bottom > both.top && ow > 0 && oh > 0)
    plat::BitBlt(lens, both.left - nw.left, both.top - nw.top, both.right - both.left, both.bottom - both.top,
                 loupeSaveDC_.get(), both.left - old.left, both.top - old.top, plat::SRCCOPY);
  // The saved screen is overwritten only now, as the strips and the overlap were both read from
  // its old contents.
  plat::BitBlt(loupeSaveDC_.get(), 0, 0, lw, lh, lens, 0, 0, plat::SRCCOPY);
  DrawLens(window, g, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
}

// Erasing puts the saved screen back at loupeRect_ and keeps the loupe marked as shown. The other
// direction saves and draws at the present cursor position, which may differ from the place
// erased.
void CQUILLARNView::ToggleLoupe(BOOL erase, plat::HDC dc) {
  if (!loupeShown_ || !dc) return;
  if (erase) {
    plat::BitBlt(dc, loupeRect_.left, loupeRect_.top, loupeRect_.right - loupeRect_.left,
                 loupeRect_.bottom - loupeRect_.top, loupeSaveDC_.get(), 0, 0, plat::SRCCOPY);
    return;
  }
  const POINT c = ScreenToClient(ui::CursorPos());
  const LoupeGeometry g = LoupeAt(ClientToImage(c.x, c.y));
  plat::BitBlt(loupeSaveDC_.get(), 0, 0, g.lens.right - g.lens.left, g.lens.bottom - g.lens.top, dc, g.lens.left,
               g.lens.top, plat::SRCCOPY);
  // The context's background colour, read back by setting it.
  const COLORREF background = plat::SetBkColor(dc, 0);
  plat::SetBkColor(dc, background);
  DrawLens(dc, g, background);
}

// Restores the screen while the saved bitmap still exists, then lets everything go. Each DC goes
// before its bitmap, because GDI does not delete a bitmap that is still selected into a DC.
void CQUILLARNView::EndLoupe() {
  if (loupeShown_ && IsCreated()) ToggleLoupe(TRUE, WindowDC());
  loupeShown_ = FALSE;
  loupeRect_ = RECT{0, 0, 0, 0};
  loupeLensDC_.reset();
  loupeLensBitmap_.reset();
  loupeSaveDC_.reset();
  loupeSaveBitmap_.reset();
}

// Doubles or halves the factor, for example 2 to 4 to 8, where it stops. An unchanged factor
// returns early and spares a redraw.
void CQUILLARNView::StepLoupeMagnification(BOOL larger) {
  const double next = larger ? (loupeMagnification_ < 8 ? loupeMagnification_ * 2 : loupeMagnification_)
                             : (loupeMagnification_ > 1 ? loupeMagnification_ / 2 : loupeMagnification_);
  if (next == loupeMagnification_) return;
  plat::HDC dc = WindowDC();
  // The old lens must be off the screen before the new one is drawn, since the second call saves
  // the screen afresh and would otherwise keep the old lens in it.
  ToggleLoupe(TRUE, dc);
  loupeMagnification_ = next;
  ToggleLoupe(FALSE, dc);
  // Written back so that the next ShowLoupe starts with this factor. The option is a whole number,
  // so a fraction is dropped.
  GetFrameOptions().magnifyGlassScale = Trunc(loupeMagnification_);
}

// ---- pan ----------------------------------------------------------------------------------------

void CQUILLARNView::PanTo(POINT pt) {
  // The edit and the tool markers are taken off before scrolling, which would carry their pixels
  // along, and the same draw calls put them back afterwards. overlaysErased_ tells which state the
  // screen is in meanwhile.
  if (!overlaysHidden_) {
    plat::HDC dc = WindowDC();
    if (IsEditInProgress()) DrawCurrentEdit(0, dc, nullptr, nullptr, FALSE);
    if (IsToolBusy()) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
    overlaysErased_ = TRUE;
  }
  const SIZE unit = GetScrollUnit();
  // Each position is divided before subtracting, so the result counts scroll steps crossed. With a
  // unit of 10, an anchor at 57 and the mouse at 51 give 5 - 5 = 0; at 48 they give 5 - 4 = 1.
  const SIZE delta{panAnchor_.x / unit.cx - pt.x / unit.cx, panAnchor_.y / unit.cy - pt.y / unit.cy};
  if (OnScrollBy(delta, TRUE)) {
    UpdateWindow();
    // The anchor follows only when the scroll took place, so movements too small for a step add up
    // from the old anchor.
    panAnchor_ = pt;
  }
  if (!overlaysHidden_) {
    plat::HDC dc = WindowDC();
    if (IsEditInProgress()) DrawCurrentEdit(0, dc, nullptr, nullptr, FALSE);
    if (IsToolBusy()) DrawToolMarkers(0, dc, nullptr, nullptr, nullptr);
    overlaysErased_ = FALSE;
  }
  RefreshBirdsEye();
  ui::SetCursor(*this, kCursorPan);
}

}  // namespace kelda

// The mouse protocols of the shape base: free figures drawn corner to corner, and figures of an
// image's size placed and moved (paste). Everything on screen is drawn reversibly on the view's
// window context, so that a second drawing erases the first.

#include <algorithm>
#include <cstdlib>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/VEditTool.h"
#include "edit/tools/DrawFrame.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Window.h"

namespace kelda {
namespace {

constexpr unsigned kNoUndo = 0x08;
constexpr unsigned kNoRepaint = 0x10;

// Accepts the corners in either order on both axes.
RECT Ordered(POINT a, POINT b) {
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// Null when there is no created view, so drawing code has to cope with a null context.
plat::HDC CVEditTool::ViewDC() const {
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  return view && view->IsCreated() ? view->WindowDC() : nullptr;
}

// Without a view the coordinates come back unchanged.
POINT CVEditTool::ToImage(int x, int y) const {
  return owner_ && owner_->view ? owner_->view->ClientToImage(x, y) : POINT{x, y};
}

void CVEditTool::ConfineCursor(BOOL on) const {
  if (owner_ && owner_->view) owner_->view->ClipCursorToView(on);
}

void CVEditTool::RefreshOwnerCursor() const {
  if (owner_) owner_->SetCursorById(owner_->GetCursorId());
}

// Taken when a figure starts, so that the owner holds the page's negative and mirror state as it
// was at that moment.
void CVEditTool::TakePageFlags() const {
  if (!owner_ || !owner_->view) return;
  owner_->negativeState = owner_->view->GetPageNegativeFlag() ? 1 : 0;
  owner_->mirrorState = owner_->view->GetPageMirrorFlag() ? 1 : 0;
}

void CVEditTool::UpdateOwnerColors(BOOL rubberBand) const {
  if (owner_) owner_->UpdateDrawColors(rubberBand);
}

void CVEditTool::DrawOwnerClip(plat::HDC dc, int mode) const {
  if (owner_) owner_->DrawClip(dc, nullptr, nullptr, mode);
}

// Call this for a complete figure only, because complete_ is TRUE on return whatever it was
// before. The flag is lowered just while UpdateWindow paints at once, which keeps the figure out
// of that paint.
void CVEditTool::RepaintWithoutFigure() {
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  if (!view || !view->IsCreated()) return;
  const RECT r = GetBoundRect();
  POINT a{r.left, r.top};
  POINT b{r.right, r.bottom};
  view->ImageToClientRect(&a, &b);
  // Ten client pixels on each side take in handles and outline that reach past the box: a box from
  // 100 to 200 is repainted from 90 to 210.
  const RECT client{a.x - 10, a.y - 10, b.x + 10, b.y + 10};
  complete_ = FALSE;
  view->InvalidateRect(&client);
  view->UpdateWindow();
  complete_ = TRUE;
}

// R2_NOTXORPEN restores the pixels when the same line is drawn twice. An owner that has not
// started gets the plain pen even if the reversible one is asked for.
int CVEditTool::GetOutlineRop(BOOL wantXor) const {
  return wantXor && owner_ && owner_->IsStarted() ? plat::R2_NOTXORPEN : plat::R2_COPYPEN;
}

void CVEditTool::Deactivate() {
  // The tracker is on screen just for a complete figure; drawing it in other states would leave a
  // mark instead of erasing one.
  if (complete_) DrawTracker(ViewDC());
  complete_ = FALSE;
  moving_ = FALSE;
  drawn_ = TRUE;
  ClearUndo();
  RecordUndo();
}

void CVEditTool::DeactivateAndErase() {
  // Must run before complete_ is cleared, so that the outline is drawn in the same state as when
  // it was put on screen.
  DrawShapeOutline(ViewDC(), nullptr, nullptr, TRUE, TRUE);
  complete_ = FALSE;
  moving_ = FALSE;
  drawn_ = TRUE;
  ClearUndo();
  RecordUndo();
}

// ---- free figures ----

BOOL CVEditTool::OnLButtonDown(unsigned flags, int x, int y) {
  plat::HDC dc = ViewDC();
  // A press can grab a finished figure, end a band that follows the mouse, or start a new figure,
  // tested in that order.
  if (complete_ && !moving_) {
    if (BeginDrag(x, y) == kHitNone) return TRUE;
    // Erases the tracker before the repaint; the second call below restores it, so the first drag
    // step has something to erase.
    DrawTracker(dc);
    moving_ = TRUE;
    RefreshOwnerCursor();
    ConfineCursor(TRUE);
    if (!(flags & kNoRepaint)) RepaintWithoutFigure();
    DrawTracker(dc);
    return FALSE;
  }
  if (drawing_) {
    CompleteBand(flags, x, y);
    return FALSE;
  }
  if (complete_) return FALSE;  // grabbed
  Reset();
  TakePageFlags();
  const POINT p = ToImage(x, y);
  // Both corners start at the press; entry 1 then follows the mouse.
  AddPoint(p.x, p.y, FALSE);
  AddPoint(p.x, p.y, FALSE);
  lastFixed_ = 0;
  drawing_ = TRUE;
  bandHeld_ = true;
  // Kept in client coordinates, since the release compares it with a drag distance in screen
  // pixels.
  bandPress_ = POINT{x, y};
  UpdateOwnerColors(TRUE);
  DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
  ConfineCursor(TRUE);
  return FALSE;
}

// Reached from a second click or from the release of a dragged band. It turns the two raw points
// into a normalised box, which feeds the corners, both rectangles and the tracker.
void CVEditTool::CompleteBand(unsigned flags, int x, int y) {
  plat::HDC dc = ViewDC();
  bandHeld_ = false;
  // Erases the band at its old corner, so it has to come before points_[1] is changed.
  DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
  ConfineCursor(FALSE);
  if (points_.size() >= 2) points_[1] = ToImage(x, y);
  RECT r{0, 0, 0, 0};
  if (points_.size() >= 2) MakeNormalizedRect(&r, points_[0], points_[1]);
  SetCorners(r.left, r.top, r.right, r.bottom);
  SetBoundRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
  SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
  // The bounds must be set by now, because the tracker is made for the finished box.
  CreateDrawFrame();
  complete_ = TRUE;
  drawing_ = FALSE;
  UpdateOwnerColors(FALSE);
  ClearUndo();
  if (!(flags & kNoUndo)) RecordUndo();
  // The figure is drawn to stay, and the reversible tracker goes over it so that it can be removed
  // on its own.
  RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  DrawTracker(dc);
}

BOOL CVEditTool::OnMouseMove(unsigned flags, int x, int y) {
  plat::HDC dc = ViewDC();
  if (drawing_) {
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
    // The corner changes between two outline calls: the first removes the old band and the second
    // shows the new one.
    if (points_.size() >= 2) points_[1] = ToImage(x, y);
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
  } else if (moving_) {
    DrawTracker(dc);
    DragTo(flags, x, y);
    DrawTracker(dc);
  } else if (complete_) {
    HitTest(x, y, FALSE);
  }
  return FALSE;
}

BOOL CVEditTool::OnLButtonUp(unsigned flags, int x, int y) {
  if (!moving_) {
    // A band dragged out with the button held ends where the button is let go; a click (the
    // pointer barely moved) leaves it following the mouse up to the next click.
    const bool held = bandHeld_;
    // Cleared on each release, so a band left following the mouse is not ended by a later release.
    bandHeld_ = false;
    const ui::Metrics& m = ui::GetMetrics();
    // The distance must exceed the limit on one axis: with a dragWidth of 4, a move of 4 still
    // counts as a click and 5 completes the band.
    if (held && drawing_ && (std::abs(x - bandPress_.x) > m.dragWidth || std::abs(y - bandPress_.y) > m.dragHeight))
      CompleteBand(flags, x, y);
    return FALSE;
  }
  plat::HDC dc = ViewDC();
  // The tracker is erased at the dragged position before the state changes, and drawn again last,
  // over the lasting figure.
  DrawTracker(dc);
  HitTest(x, y, FALSE);
  moving_ = FALSE;
  UpdateOwnerColors(FALSE);
  if (!(flags & kNoUndo)) RecordUndo();
  ConfineCursor(FALSE);
  RefreshOwnerCursor();
  RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  DrawTracker(dc);
  return FALSE;
}

// ---- placing a figure of an image's size ----

BOOL CVEditTool::OnLButtonDownPlace(unsigned, int x, int y, SIZE image) {
  plat::HDC dc = ViewDC();
  if (!complete_ || moving_) {
    TakePageFlags();
    const POINT p = ToImage(x, y);
    // The pointer holds the image's top left corner, and the far corner follows from the image
    // size: (50,20) with a 30 by 10 image gives (80,30).
    points_ = {p, POINT{p.x + image.cx, p.y + image.cy}};
    SetBoundRect(points_[0], points_[1]);
    drawing_ = TRUE;
    UpdateOwnerColors(TRUE);
    ConfineCursor(TRUE);
    // Mode 0 is the reversible form of the clip: the same call shows it here and removes it at the
    // next mouse step.
    DrawOwnerClip(dc, 0);
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    return FALSE;
  }
  if (BeginDrag(x, y) == kHitNone) return TRUE;
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  moving_ = TRUE;
  RefreshOwnerCursor();
  ConfineCursor(TRUE);
  RepaintWithoutFigure();
  // Drawn again over the repaint, so that the first move step erases it where it is.
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  DrawOwnerClip(dc, 0);
  return FALSE;
}

BOOL CVEditTool::OnMouseMovePlace(unsigned, int x, int y, SIZE image) {
  plat::HDC dc = ViewDC();
  if (drawing_) {
    DrawOwnerClip(dc, 0);
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    const POINT p = ToImage(x, y);
    points_ = {p, POINT{p.x + image.cx, p.y + image.cy}};
    SetBoundRect(points_[0], points_[1]);
    DrawOwnerClip(dc, 0);
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    return FALSE;
  }
  if (!moving_) {
    // Just the body is tested, since a placed image can be moved but not resized here.
    if (complete_) HitTest(x, y, TRUE);
    return FALSE;
  }
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  DrawOwnerClip(dc, 0);
  // The erase above and the drawing below run even if this test fails, which keeps the pair
  // balanced.
  if (hitCode_ == kDragMove && points_.size() >= 2) {
    const POINT p = ToImage(x, y);
    const int dx = p.x - dragOrigin_.x;
    const int dy = p.y - dragOrigin_.y;
    for (POINT& q : points_) q = POINT{q.x + dx, q.y + dy};
    // The origin advances with the pointer, so each step adds just the distance since the last
    // one.
    dragOrigin_ = p;
    const RECT r = Ordered(points_[0], points_[1]);
    SetBoundRect(r);
    if (tracker_) tracker_->SetRect(r.left, r.top, r.right, r.bottom);
  }
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  DrawOwnerClip(dc, 0);
  return FALSE;
}

BOOL CVEditTool::OnLButtonUpPlace(unsigned, int x, int y, SIZE image) {
  plat::HDC dc = ViewDC();
  // While the image is carried the clip is drawn in mode 0; on release it gets its lasting form, 2
  // for a transparent owner and 1 otherwise.
  const int finalMode = owner_ && owner_->IsTransparent() ? 2 : 1;
  if (moving_) {
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    DrawOwnerClip(dc, 0);
    HitTest(x, y, TRUE);
    moving_ = FALSE;
    // The drag changed points_ and the bounds alone, so the corners are brought up to date before
    // the undo record is taken.
    if (points_.size() >= 2) SetCorners(points_[0].x, points_[0].y, points_[1].x, points_[1].y);
    UpdateOwnerColors(FALSE);
    RecordUndo();
    ConfineCursor(FALSE);
    RefreshOwnerCursor();
    DrawOwnerClip(dc, finalMode);
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    return FALSE;
  }
  if (!drawing_) return FALSE;
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  DrawOwnerClip(dc, 0);
  const POINT p = ToImage(x, y);
  points_ = {p, POINT{p.x + image.cx, p.y + image.cy}};
  SetBoundRect(points_[0], points_[1]);
  // The previous rectangle holds the image's own extent from the origin, independent of where it
  // was dropped.
  SetPrevRect(POINT{0, 0}, POINT{image.cx, image.cy});
  CreateDrawFrame();
  complete_ = TRUE;
  drawing_ = FALSE;
  UpdateOwnerColors(TRUE);
  ClearUndo();
  RecordUndo();
  // The band was removed above with the old points; this draws the clip for good, with the outline
  // and new tracker over it.
  DrawOwnerClip(dc, finalMode);
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  ConfineCursor(FALSE);
  return FALSE;
}

}  // namespace kelda

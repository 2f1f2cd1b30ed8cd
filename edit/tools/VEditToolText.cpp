// The text figure's life: placed with two clicks, grabbed and dragged, its cursors, its undo
// history of text records, stepping back and finishing, and its outline with the text tracker.

#include "edit/tools/VEditToolText.h"

#include <new>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/DrawFrame.h"
#include "image/Dib.h"
#include "image/DibMono.h"
#include "image/TileMono.h"
#include "platform/raster/Lines.h"

namespace kelda {
namespace {

// The cursor while the text is being placed, and the fallback whenever GetCursorId finds no handle
// under the mouse.
constexpr int kTextCursor = 4011;
constexpr COLORREF kTrackerColor = RGB(255, 0, 0);

}  // namespace

CVEditToolText::CVEditToolText(CVEdit* owner) : CVEditTool(owner) {}

CVEditToolText::~CVEditToolText() = default;

// With an owner the state lives in the owner's phase, so figure and operation share one value;
// placementState_ counts only without an owner, and the setter picks the same place.
int CVEditToolText::GetPlacementState() const { return owner_ ? owner_->phase : placementState_; }

void CVEditToolText::SetPlacementState(int state) {
  if (owner_)
    owner_->phase = state;
  else
    placementState_ = state;
}

BOOL CVEditToolText::TextPreviewOn() const { return owner_ && owner_->livePreview; }

// Font, box and origin belong together, so they are reset together; whatever changes the points,
// scales or direction has to call this, or the preview would keep the old font.
void CVEditToolText::DropPreviewFont() {
  previewFont_.reset();
  previewBox_ = RECT{0, 0, 0, 0};
  previewOrigin_ = POINT{0, 0};
}

void CVEditToolText::DropMask() { savedImage_.reset(); }

// Running out of memory is turned into null, so the caller has to test the result.
std::unique_ptr<img::CTile> CVEditToolText::CreateTile() const {
  try {
    return std::make_unique<img::CTileMono>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The stored rectangle is in the mirror state the text was placed in (textMirror_); the twin is
// taken when the page is now in the other state.
RECT CVEditToolText::GetBoundRect() const { return PageMirror() != textMirror_ ? GetBoundTwin() : GetBoundField(); }

RECT CVEditToolText::GetPrevRect() const { return PageMirror() != textMirror_ ? GetPrevTwin() : GetPrevField(); }

// The result of MeasureText is not tested: a failure leaves the size at 0 by 0, and the box
// collapses to a line at the anchor.
void CVEditToolText::FrameFrom(plat::HDC dc, POINT a, POINT b, POINT anchor) {
  SIZE size{0, 0};
  MeasureText(dc, a.x, a.y, b.x, b.y, &size);
  const RECT r = CalcTextFrame(a, b, anchor, size.cx, size.cy, side_, reverse_, TRUE, TRUE, 0);
  SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
  SetBoundRect(r);
}

void CVEditToolText::MeasureAndFrame(plat::HDC dc) {
  const std::vector<POINT>& pts = GetPoints();
  if (pts.empty()) return;
  FrameFrom(dc, p1_, p2_, pts[0]);
}

// Two equal points are stored at once because the other methods take fewer than two points as
// "nothing there yet". The page's mirror state is kept here, and later mirror tests compare
// against it.
void CVEditToolText::TakeFirstPoints(POINT p) {
  SetPoints({p, p});
  p1_ = p2_ = p;
  TakePageFlags();
  textMirror_ = PageMirror();
  SetDrawing(TRUE);
  UpdateOwnerColors(TRUE);
}

// Goes by stage: a drag in progress, a finished figure that is only hit-tested, or a placement
// still following the mouse. TRUE is returned only during a drag.
BOOL CVEditToolText::OnMouseMove(unsigned flags, int x, int y) {
  lastMouse_ = POINT{x, y};
  plat::HDC dc = ViewDC();
  if (IsMoving()) {
    // The first DrawTracker works on the old geometry and the second on the new, so DragTo has to
    // stay between them.
    DrawTracker(dc);
    DropPreviewFont();
    DragTo(flags, x, y);
    DrawTracker(dc);
    return TRUE;
  }
  if (IsComplete()) {
    HitTest(x, y, FALSE);
    return FALSE;
  }
  const int state = GetPlacementState();
  POINT p = ToImage(x, y);
  std::vector<POINT> pts = GetPoints();
  // The anchor is fixed by now and only the direction point follows the mouse; Shift snaps it
  // around the anchor.
  if (state == 1 && pts.size() >= 2) {
    if (flags & kShift) p = SnapAngle(p, pts[0]);
    DrawTracker(dc);
    DropPreviewFont();
    pts[1] = p;
    SetPoints(pts);
    p2_ = p;
  } else if (state == 0) {
    // Before the first click both points travel with the mouse. On the very first move nothing has
    // been drawn yet, so there is no old outline to take off.
    if (pts.size() >= 2) {
      DrawTracker(dc);
      DropPreviewFont();
      SetPoints({p, p});
      p1_ = p2_ = p;
    } else {
      TakeFirstPoints(p);
    }
  } else {
    return FALSE;
  }
  MeasureAndFrame(dc);
  DrawTracker(dc);
  return FALSE;
}

BOOL CVEditToolText::OnLButtonDown(unsigned flags, int x, int y) {
  lastMouse_ = POINT{x, y};
  plat::HDC dc = ViewDC();
  if (IsComplete() && !IsMoving()) {
    // A click that misses the finished figure returns TRUE and changes nothing; the other paths
    // return FALSE.
    if (BeginDrag(x, y) == kHitNone) return TRUE;
    // Has to come before SetMoving(TRUE), since DrawShapeOutline passes the moving state on to the
    // tracker.
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
    DropPreviewFont();
    DropMask();
    SetMoving(TRUE);
    if (TextPreviewOn()) RepaintWithoutFigure();
    if (CDrawFrame* t = GetTracker()) {
      const POINT p = ToImage(x, y);
      t->SetAnchor(p.x, p.y);
    }
    RefreshOwnerCursor();
    DrawTracker(dc);
    return FALSE;
  }
  std::vector<POINT> pts = GetPoints();
  // Takes off the outline the mouse moves left, while points and corners are still the ones it was
  // drawn with.
  if (pts.size() >= 2) {
    DrawTracker(dc);
    DropPreviewFont();
  }
  const int state = GetPlacementState();
  POINT p = ToImage(x, y);
  if (state == 1 && pts.size() >= 2) {
    ConfineCursor(FALSE);
    if ((flags & kSnapFlag) && (flags & kShift)) p = SnapAngle(p, pts[0]);
    pts[1] = p;
    SetPoints(pts);
    p2_ = p;
    SIZE size{0, 0};
    MeasureText(dc, p1_.x, p1_.y, p2_.x, p2_.y, &size);
    const RECT r = CalcTextFrame(p1_, p2_, pts[0], size.cx, size.cy, side_, reverse_, TRUE, TRUE, 0);
    SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
    SetBoundRect(r);
    // ResizeTo divides by these sizes to get the scale factors, so they stand for the text at
    // scale 1 and are not touched by a drag. A text 200 wide and 40 high gets the aspect 5.0; a
    // height of 0 gives 1.0 instead of a division by zero.
    placedHeight_ = size.cy;
    placedWidth_ = size.cx;
    aspect_ = size.cy > 0 ? static_cast<double>(size.cx) / size.cy : 1.0;
    SetDrawing(FALSE);
    SetComplete(TRUE);
    SetPlacementState(2);
    // Needs the corners and the bounding rectangle set above. The history is then restarted, so
    // its first record is the text as placed.
    CreateDrawFrame();
    ClearUndo();
    RecordUndo();
    if (!(flags & kNoDraw)) {
      DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
      if (TextPreviewOn()) RenderShape(dc, nullptr, nullptr, -1, FALSE, FALSE);
    }
  } else if (state == 0) {
    if (pts.size() >= 2) {
      SetPoints({p, p});
      p1_ = p2_ = p;
    } else {
      TakeFirstPoints(p);
    }
    // Two equal points count as angle 0, so until the direction is chosen the text is framed to
    // the right of the anchor.
    FrameFrom(dc, p, p, p);
    UpdateOwnerColors(TRUE);
    DrawTracker(dc);
    SetPlacementState(1);
  }
  return FALSE;
}

BOOL CVEditToolText::OnLButtonUp(unsigned flags, int x, int y) {
  lastMouse_ = POINT{x, y};
  if (!IsMoving()) return FALSE;
  plat::HDC dc = ViewDC();
  DrawTracker(dc);
  DropPreviewFont();
  HitTest(x, y, FALSE);
  SetMoving(FALSE);
  // One record for each finished drag, taken after the last DragTo; the mouse moves in between
  // record nothing.
  RecordUndo();
  ConfineCursor(FALSE);
  RefreshOwnerCursor();
  if (!(flags & kNoDraw)) {
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
    if (TextPreviewOn()) RenderShape(dc, nullptr, nullptr, -1, FALSE, FALSE);
  }
  return FALSE;
}

void CVEditToolText::SyncWithCursor(int, int) { SyncWithCursor(nullptr, ViewDC()); }

// Lays the unfinished placement anew under the last mouse position, for a view whose mapping from
// client to image has changed. It only updates geometry and draws nothing.
void CVEditToolText::SyncWithCursor(const RECT* rect, plat::HDC dc) {
  const int state = GetPlacementState();
  if (rect || !IsDrawing() || (state != 0 && state != 1)) return;
  std::vector<POINT> pts = GetPoints();
  if (pts.size() < 2) return;
  // The mouse as the figure last saw it, in client coordinates.
  const POINT p = ToImage(lastMouse_.x, lastMouse_.y);
  pts[1] = p;
  p2_ = p;
  if (state == 0) {
    pts[0] = p;
    p1_ = p;
  }
  SetPoints(pts);
  MeasureAndFrame(dc);
  const img::CDib* page = owner_ && owner_->view ? owner_->view->GetCurrentDib() : nullptr;
  if (page) {
    // Only the bounding rectangle is cut to the page; corners_ keep the full box. On a page 1000
    // wide a right edge of 1040 becomes 1000.
    RECT r = GetBoundField();
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, page->GetWidth());
    r.bottom = std::min<LONG>(r.bottom, page->GetHeight());
    SetBoundRect(r);
  }
  DropPreviewFont();
}

void CVEditToolText::DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL, BOOL withTracker) {
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  if (GetPoints().empty() || !dc || !view) return;
  if (IsComplete() && withTracker && GetTracker()) {
    // The last argument is true only while the direction handle (hit code 14) is dragged, which is
    // when DragTo turns the text.
    GetTracker()->Draw(dc, imageArea, zoom, 0, IsMoving() && GetHitCode() == 14);
    return;
  }
  POINT originValue{0, 0};
  const POINT* origin = nullptr;
  RECT clip = view->GetClientRect();
  // Area and zoom count only as a pair; with one of them missing the view's own mapping and the
  // whole client area are used.
  if (imageArea && zoom) {
    originValue = POINT{imageArea->left, imageArea->top};
    view->ImageToZoomed(&originValue, 1, zoom);
    origin = &originValue;
    POINT a{imageArea->left, imageArea->top}, b{imageArea->right, imageArea->bottom};
    view->ImageToClientRect(&a, &b, origin, zoom);
    clip = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  // With this mode, drawing the same lines twice restores the pixels. Callers erase by drawing
  // again, which works only while corners, colour and mapping are unchanged.
  const int oldRop = plat::SetROP2(dc, plat::R2_NOTXORPEN);
  UpdateOwnerColors(TRUE);
  plat::UniquePen pen(plat::CreatePen(plat::PS_INSIDEFRAME, 1, owner_->foreColor));
  plat::HPEN oldPen = pen ? plat::SelectObject(dc, pen.get()) : nullptr;
  POINT c[4];
  for (int i = 0; i < 4; ++i) {
    POINT p = corners_[i];
    // The corners stay in the text's own mirror state and are reflected just for drawing: on a
    // page 1000 wide, x 300 becomes 700.
    if (OwnerMirror() != textMirror_) p.x = PageWidth() - p.x;
    c[i] = view->ImageToClient(p, origin, zoom);
  }
  for (int i = 0; i < 4; ++i) view->DrawClippedLine(dc, c[i].x, c[i].y, c[(i + 1) % 4].x, c[(i + 1) % 4].y, &clip);
  // The old pen goes back before the UniquePen deletes its own, as a pen must not be deleted while
  // selected.
  if (oldPen) plat::SelectObject(dc, oldPen);
  plat::SetROP2(dc, oldRop);
}

void CVEditToolText::DrawTracker(plat::HDC dc) {
  DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
  if (TextPreviewOn()) RenderShape(dc, nullptr, nullptr, -1, FALSE, TRUE);
}

int CVEditToolText::GetDefaultCursorId() const {
  if (IsComplete()) {
    const int id = GetCursorId();
    if (id != kCursorNone) return id;
  }
  return kTextCursor;
}

// Resize cursors follow the text's direction, not the screen. Codes 7 and 19 show the west-east
// cursor for a text at angle 0, but the north-south one at 900. The bounds are exclusive, so
// exactly 450 is not steep.
int CVEditToolText::GetCursorId() const {
  const int mode = GetHitCode();
  if (!IsComplete() || mode <= 0 || mode > 23 || mode == 12) return kCursorNone;
  const int a = GetLineAngle10(p1_.x, p1_.y, p2_.x, p2_.y);
  const bool steep = (a > 450 && a < 1350) || (a > 2250 && a < 3150);
  switch (mode) {
    case 1: case 13: return kCursorMove;
    case 2: return kCursorInner;
    case 14: return 4009;
    case 4: case 6: case 16: case 18: return steep ? kCursorSizeNWSE : kCursorSizeNESW;
    case 7: case 8: case 19: case 20: return steep ? kCursorSizeNS : kCursorSizeWE;
    case 9: case 10: case 21: case 22: return steep ? kCursorSizeWE : kCursorSizeNS;
    // Left for this branch are 3, 5, 11, 15, 17 and 23.
    default: return steep ? kCursorSizeNESW : kCursorSizeNWSE;
  }
}

int CVEditToolText::BeginDrag(int x, int y) {
  const int mode = CVEditTool::BeginDrag(x, y);
  // DragTo reflects the mouse point in the same way before subtracting this origin; without it the
  // first step of a move on a mirrored page would make the text jump.
  if (mode == kDragMove && OwnerMirror() != textMirror_) dragOrigin_.x = PageWidth() - dragOrigin_.x;
  return mode;
}

void CVEditToolText::CreateDrawFrame() {
  SetTracker(nullptr);
  auto frame = std::make_unique<CDrawTextFrame>(owner_ ? owner_->view : nullptr);
  frame->color = kTrackerColor;
  const RECT r = GetBoundRect();
  frame->SetRect(r.left, r.top, r.right, r.bottom);
  // The corners are in the text's mirror state, so the frame is mirrored after it has received
  // them.
  frame->SetPoints(corners_, 4);
  if (OwnerMirror() != textMirror_) frame->Mirror();
  const POINT p = ToImage(lastMouse_.x, lastMouse_.y);
  frame->SetAnchor(p.x, p.y);
  SetTracker(std::move(frame));
}

// Only the tracker is turned. Points, corners and textMirror_ stay as they are, and the
// comparisons with the page's state account for the difference.
void CVEditToolText::Mirror() {
  if (GetTracker()) GetTracker()->Mirror();
}

void CVEditToolText::Deactivate() {
  if (!GetPoints().empty()) {
    DrawShapeOutline(ViewDC(), nullptr, nullptr, FALSE, TRUE);
    DropPreviewFont();
  }
  SetComplete(FALSE);
  SetMoving(FALSE);
  SetDrawn(TRUE);
  ClearUndo();
  RecordUndo();
}

// A figure already drawn becomes editable again and 1 is returned; otherwise the figure is taken
// off the view, its history is cleared and -1 is returned.
int CVEditToolText::StepBack() {
  if (IsDrawn()) {
    SetDrawn(FALSE);
    SetDrawing(FALSE);
    SetMoving(FALSE);
    SetComplete(TRUE);
    UpdateOwnerColors(TRUE);
    if (GetTracker() && owner_) GetTracker()->color = owner_->foreColor;
    return 1;
  }
  ClearUndo();
  plat::HDC dc = ViewDC();
  // The drawing comes before the flags are cleared, because it reads IsComplete and IsMoving to
  // choose what to draw.
  if (!IsComplete() || IsMoving()) {
    DrawTracker(dc);
  } else {
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
    DropPreviewFont();
    DropMask();
    if (TextPreviewOn()) RepaintWithoutFigure();
  }
  SetDrawing(FALSE);
  SetComplete(FALSE);
  SetMoving(FALSE);
  return -1;
}

void CVEditToolText::RecordUndo() {
  const std::vector<POINT>& pts = GetPoints();
  if (pts.size() < 2) return;
  // Cuts off the records that were undone, so a new step replaces them: at position 1 of four
  // records, two stay and the new one becomes the third.
  if (undoPos_ + 1 < static_cast<int>(undo_.size())) undo_.resize(static_cast<size_t>(undoPos_ + 1));
  auto record = std::make_unique<CVEditToolUndoTextData>();
  record->points = pts;
  record->mirrorState = textMirror_;
  if (owner_) {
    record->foreValue = owner_->foreValue;
    record->backValue = owner_->backValue;
    record->ownerMirror = owner_->mirrorState;
  }
  record->placedHeight = placedHeight_;
  record->placedWidth = placedWidth_;
  record->p1 = pts[0];
  record->p2 = pts[1];
  record->heightScale = heightScale_;
  record->widthScale = widthScale_;
  record->aspect = aspect_;
  AppendUndo(std::move(record));
}

// A record of another type, or one without points, is ignored.
void CVEditToolText::RestoreUndo(const CVEditToolUndoData& data) {
  const auto* record = dynamic_cast<const CVEditToolUndoTextData*>(&data);
  if (!record || record->points.empty()) return;
  SetPoints(record->points);
  if (owner_) {
    owner_->mirrorState = record->ownerMirror;
    owner_->SetForegroundValue(record->foreValue);
    owner_->SetBackgroundValue(record->backValue);
  }
  textMirror_ = record->mirrorState;
  p1_ = record->p1;
  p2_ = record->p2;
  placedHeight_ = record->placedHeight;
  placedWidth_ = record->placedWidth;
  heightScale_ = record->heightScale;
  widthScale_ = record->widthScale;
  aspect_ = record->aspect;
  DropPreviewFont();
  // Corners and rectangles are not recorded but computed again, so points, scales and direction
  // must be restored before this call, as MeasureText reads the scales.
  FrameFrom(ViewDC(), p1_, p2_, record->points[0]);
  if (CDrawFrame* t = GetTracker()) {
    t->SetPoints(corners_, 4);
    if (OwnerMirror() != textMirror_) t->Mirror();
  }
}

}  // namespace kelda

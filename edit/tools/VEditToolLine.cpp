/*
 * Builds and edits a polyline over one vertex list. While it is being drawn, lastFixed_ marks the
 * last placed vertex and the entry after it follows the mouse. Once it is complete, HitTest asks
 * the tracker what lies under the pointer, and DragTo, InsertVertex or DeleteVertex change the
 * list, then the bounding rectangles, then the tracker, which is given both. The band on screen is
 * reversible, so DrawLine(TRUE) must run with the old vertices before a change and with the new
 * ones after it; a missing half of the pair leaves a ghost line.
 */
#include "edit/tools/VEditToolLine.h"

#include <algorithm>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/DrawFrame.h"

namespace kelda {
namespace {

// An empty rectangle is not treated specially: {0,0,0,0} would pull the result to the origin.
// Callers therefore start from the square of a real vertex or from bounds that are already set.
RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// The tracker colour until the frame's settings reach the shapes: red.
constexpr COLORREF kTrackerColor = RGB(255, 0, 0);

}  // namespace

// A polyline needs two ends, so the last two vertices cannot be removed. DeleteVertex repeats the
// size test itself.
BOOL CVEditToolLine::CanDeleteVertex() const {
  return IsComplete() && GetHitCode() == kHitVertex && GetPoints().size() > 2 ? TRUE : FALSE;
}

int CVEditToolLine::GetDefaultCursorId() const {
  const int id = GetCursorId();
  return IsComplete() && id != kCursorNone ? id : 4014;
}

void CVEditToolLine::BoundVerticesWithPen() {
  const std::vector<POINT>& pts = GetPoints();
  // With no vertices both rectangles keep their former values.
  if (pts.empty()) return;
  RECT r = PenSquare(pts.front(), penWidth_);
  for (POINT p : pts) r = Union(r, PenSquare(p, penWidth_));
  SetBothRects(r);
}

// Used after a vertex is inserted or deleted, while drags and pen changes go through
// BoundVerticesWithPen. The first point restarts the box and the others extend it.
void CVEditToolLine::BoundVerticesBare() {
  const std::vector<POINT>& pts = GetPoints();
  if (pts.empty()) return;
  GrowRects(pts.front(), true);
  for (size_t i = 1; i < pts.size(); ++i) ExtendBounds(pts[i]);
}

// Must follow every change of the vertices or the box of a finished line, since hit tests run
// against the tracker's points. There is no tracker while the line is still being drawn, and then
// this does nothing.
void CVEditToolLine::UpdateTracker() {
  if (!tracker_) return;
  tracker_->SetPointArray(GetPoints(), static_cast<int>(GetPoints().size()));
  const RECT r = GetBoundRect();
  tracker_->SetRect(r.left, r.top, r.right, r.bottom);
}

void CVEditToolLine::DrawLine(BOOL xorMode) { RenderShape(ViewDC(), nullptr, nullptr, -1, TRUE, xorMode); }

POINT CVEditToolLine::SnappedImagePoint(unsigned flags, int x, int y, POINT reference) const {
  const POINT p = ToImage(x, y);
  // Snapping works on image coordinates, after the conversion, and needs both the caller's flag
  // and the key.
  return (flags & kSnap) && ShiftDown() ? SnapAngle(p, reference) : p;
}

void CVEditToolLine::AddPoint(int x, int y, BOOL) {
  const POINT p{x, y};
  PointsRef().push_back(p);
  const RECT square = PenSquare(p, penWidth_);
  // The first point replaces whatever the rectangles held; later points extend them, with one more
  // pixel on the right and bottom. This relies on the list being empty when a new line starts.
  if (GetPoints().size() == 1) {
    SetBothRects(square);
  } else {
    const RECT grown{square.left, square.top, square.right + 1, square.bottom + 1};
    SetBothRects(Union(GetBoundField(), grown));
  }
}

BOOL CVEditToolLine::GrabActive(unsigned flags, int x, int y) {
  // A miss returns TRUE before anything is drawn or changed, so the line is still intact when the
  // owner takes over.
  if (BeginDrag(x, y) == kHitNone) return TRUE;
  plat::HDC dc = ViewDC();
  // The tracker is on screen from the last drawing, so this second drawing erases it.
  if (!(flags & kOwnerRedraws)) DrawTracker(dc);
  SetMoving(TRUE);
  RefreshOwnerCursor();
  ConfineCursor(TRUE);
  if (!(flags & kOwnerRedraws)) RepaintWithoutFigure();
  // The repaint has removed the line, so it is put back reversibly for the first mouse move to
  // erase.
  DrawLine(TRUE);
  return FALSE;
}

BOOL CVEditToolLine::OnLButtonDown(unsigned flags, int x, int y) {
  if (IsComplete() && !IsMoving()) return GrabActive(flags, x, y);
  std::vector<POINT>& pts = PointsRef();
  if (IsDrawing()) {
    DrawLine(TRUE);
    // With A placed and the list [A, m], lastFixed_ is 0 and m is entry 1. A click at B writes B
    // there, raises lastFixed_ to 1 and appends another B, giving [A, B, B] with the last entry
    // following the mouse.
    const size_t moving = static_cast<size_t>(lastFixed_) + 1;
    const POINT p = SnappedImagePoint(flags, x, y, pts[static_cast<size_t>(lastFixed_)]);
    if (moving < pts.size()) pts[moving] = p;
    ++lastFixed_;
    AddPoint(p.x, p.y, FALSE);
    DrawLine(TRUE);
    return FALSE;
  }
  // Reset has to precede AddPoint, which tells the first vertex by the size of the list.
  Reset();
  TakePageFlags();
  POINT start{0, 0};
  // There is no earlier vertex to snap against, so the owner's start point serves as the
  // reference, or the origin without an owner.
  if (owner_) owner_->GetStartPoint(&start);
  const POINT p = SnappedImagePoint(flags, x, y, start);
  lastFixed_ = 0;
  // The same point goes in twice: entry 0 is fixed and entry 1 is the one the mouse will move.
  AddPoint(p.x, p.y, FALSE);
  AddPoint(p.x, p.y, FALSE);
  SetDrawing(TRUE);
  UpdateOwnerColors(TRUE);
  ConfineCursor(TRUE);
  DrawLine(TRUE);
  return FALSE;
}

BOOL CVEditToolLine::OnMouseMove(unsigned flags, int x, int y) {
  if (IsDrawing()) {
    std::vector<POINT>& pts = PointsRef();
    const size_t moving = static_cast<size_t>(lastFixed_) + 1;
    if (moving >= pts.size()) return FALSE;
    DrawLine(TRUE);
    pts[moving] = SnappedImagePoint(flags, x, y, pts[static_cast<size_t>(lastFixed_)]);
    RECT r = PenSquare(pts[moving], penWidth_);
    // The box is rebuilt from the fixed vertices and the moving one at each step, so it shrinks
    // again when the pointer comes back.
    for (int i = lastFixed_; i >= 0; --i) r = Union(r, PenSquare(pts[static_cast<size_t>(i)], penWidth_));
    SetBothRects(r);
    DrawLine(TRUE);
    return FALSE;
  }
  if (IsMoving()) {
    DrawLine(TRUE);
    DragTo(flags, x, y);
    DrawLine(TRUE);
    return TRUE;
  }
  if (IsComplete()) HitTest(x, y, FALSE);
  return FALSE;
}

BOOL CVEditToolLine::OnLButtonDblClk(unsigned flags, int x, int y) {
  // A double click on a finished line starts a drag just as a single press does.
  if (IsComplete() && !IsMoving()) return GrabActive(flags, x, y);
  if (!IsDrawing()) return FALSE;
  std::vector<POINT>& pts = PointsRef();
  DrawLine(TRUE);
  ConfineCursor(FALSE);
  const size_t moving = static_cast<size_t>(lastFixed_) + 1;
  const POINT p = SnappedImagePoint(flags, x, y, pts[static_cast<size_t>(lastFixed_)]);
  if (moving < pts.size() && !Same(pts[moving], p)) pts[moving] = p;
  // The first press of the double click has already fixed this spot, so the follower is a
  // duplicate. Clicks at A and B with the double click on B give [A, B, B] and lastFixed_ 1;
  // dropping the copy leaves [A, B] and lastFixed_ 0.
  if (moving < pts.size() && Same(pts[moving], pts[static_cast<size_t>(lastFixed_)])) {
    pts.erase(pts.begin() + static_cast<long>(moving));
    --lastFixed_;
  }
  const RECT square = PenSquare(p, penWidth_);
  SetBothRects(Union(GetBoundField(), RECT{square.left, square.top, square.right + 1, square.bottom + 1}));
  CreateDrawFrame();
  SetDrawing(FALSE);
  SetComplete(TRUE);
  // Steps taken while drawing are dropped, and the finished line becomes the first record of the
  // new history.
  undoPos_ = -1;
  ClearUndo();
  RecordUndo();
  if (!(flags & kOwnerRedraws)) {
    DrawLine((flags & kXorFinal) ? TRUE : FALSE);
    DrawTracker(ViewDC());
  }
  return FALSE;
}

BOOL CVEditToolLine::OnLButtonUp(unsigned flags, int x, int y) {
  if (!IsMoving()) return FALSE;
  // Erases the band while it still shows the dragged position; the lasting drawing follows below.
  DrawLine(TRUE);
  SetMoving(FALSE);
  RecordUndo();
  ConfineCursor(FALSE);
  if (!(flags & kOwnerRedraws)) {
    DrawLine((flags & kXorFinal) ? TRUE : FALSE);
    DrawTracker(ViewDC());
  }
  // The pointer may now lie on another handle, so the hit code is renewed before the cursor is
  // chosen from it.
  HitTest(x, y, FALSE);
  RefreshOwnerCursor();
  return FALSE;
}

void CVEditToolLine::DragTo(unsigned flags, int x, int y) {
  std::vector<POINT>& pts = PointsRef();
  const int mode = GetHitCode();
  if (mode == kDragMove) {
    const POINT p = ToImage(x, y);
    const POINT origin = GetDragOrigin();
    for (POINT& q : pts) q = POINT{q.x + p.x - origin.x, q.y + p.y - origin.y};
    // Each step is measured from the previous one. From (10,10) to (13,9) the vertices shift by
    // (3,-1), and the next step starts at (13,9); keeping the old origin would add the same
    // distance again.
    dragOrigin_ = p;
  } else if (mode == kDragVertex) {
    if (vertexIndex_ < 0 || vertexIndex_ >= static_cast<int>(pts.size())) return;
    POINT reference{0, 0};
    // Shift snaps a vertex against its predecessor. The first vertex has none, so a pen thinner
    // than 2 uses the second vertex, and otherwise the owner's start point is taken.
    if (vertexIndex_ > 0) {
      reference = pts[static_cast<size_t>(vertexIndex_) - 1];
    } else if (penWidth_ < 2 && pts.size() > 1) {
      reference = pts[1];
    } else if (owner_) {
      owner_->GetStartPoint(&reference);
    }
    pts[static_cast<size_t>(vertexIndex_)] = SnappedImagePoint(flags, x, y, reference);
  } else {
    return;
  }
  BoundVerticesWithPen();
  UpdateTracker();
}

// Moves the following vertex without drawing or renewing the bounds, so the caller must erase the
// band before this and draw it again afterwards.
void CVEditToolLine::SyncWithCursor(int keyFlag, int) {
  if (!IsDrawing() || keyFlag != 0) return;
  std::vector<POINT>& pts = PointsRef();
  const size_t moving = static_cast<size_t>(lastFixed_) + 1;
  if (moving >= pts.size()) return;
  POINT p = CursorImagePoint();
  if (ShiftDown()) p = SnapAngle(p, pts[static_cast<size_t>(lastFixed_)]);
  pts[moving] = p;
}

void CVEditToolLine::DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL,
                                      BOOL withTracker) {
  if (dc && IsComplete() && withTracker && tracker_) tracker_->Draw(dc, imageArea, zoom, 0, FALSE);
}

// The box includes the pen squares, so a new width changes it even though no vertex moves.
void CVEditToolLine::SetPenWidth(int width) {
  CVEditTool::SetPenWidth(width);
  BoundVerticesWithPen();
  UpdateTracker();
}

// Vertices are tried before segments and segments before the body, because a vertex also lies on
// its segments. Only a body hit sets the drag origin.
int CVEditToolLine::HitTest(int x, int y, BOOL) {
  if (!tracker_) return hitCode_ = kHitNone;
  if (const int v = tracker_->HitVertex(x, y); v >= 0) {
    vertexIndex_ = v;
    return hitCode_ = kHitVertex;
  }
  if (const int s = tracker_->HitSegment(x, y); s >= 0) {
    segmentIndex_ = s;
    return hitCode_ = kHitSegment;
  }
  if (tracker_->HitBody(x, y)) {
    dragOrigin_ = ToImage(x, y);
    return hitCode_ = kHitBody;
  }
  return hitCode_ = kHitNone;
}

void CVEditToolLine::CreateDrawFrame() {
  tracker_.reset();
  auto frame = std::make_unique<CDrawLineFrame>(owner_ ? owner_->view : nullptr);
  frame->color = kTrackerColor;
  tracker_ = std::move(frame);
  tracker_->SetPenWidth(penWidth_);
  tracker_->options |= 1;
  UpdateTracker();
}

BOOL CVEditToolLine::InsertVertex(int x, int y) {
  std::vector<POINT>& pts = PointsRef();
  if (segmentIndex_ >= 0 && segmentIndex_ < static_cast<int>(pts.size())) {
    // Segment i runs from vertex i to i + 1, so the new vertex goes in at i + 1: segment 1 of [A,
    // B, C, D] gives [A, B, P, C, D].
    pts.insert(pts.begin() + segmentIndex_ + 1, ToImage(x, y));
    BoundVerticesBare();
    UpdateTracker();
    RecordUndo();
  }
  return TRUE;
}

BOOL CVEditToolLine::DeleteVertex() {
  std::vector<POINT>& pts = PointsRef();
  if (vertexIndex_ >= 0 && vertexIndex_ < static_cast<int>(pts.size()) && pts.size() > 2) {
    pts.erase(pts.begin() + vertexIndex_);
    BoundVerticesBare();
    UpdateTracker();
    RecordUndo();
  }
  return TRUE;
}

}  // namespace kelda

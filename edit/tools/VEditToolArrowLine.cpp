/*
 * Keeps a filled arrow as a polygon derived from two ends, start_ and current_. Dragging, undo and
 * a new pen width do not edit the polygon's vertices: they set the ends or the width and call
 * SetLine, which computes the outline afresh. The tracker is given only the two ends, so it has to
 * be updated after SetLine, when the bound is current.
 */
#include "edit/tools/VEditToolArrowLine.h"

#include "edit/VEdit.h"
#include "edit/tools/ArrowGeometry.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/VEditToolBrush.h"

namespace kelda {
namespace {

constexpr unsigned kAllowSnap = 0x01;
constexpr COLORREF kTrackerColor = RGB(255, 0, 0);

}  // namespace

CVEditToolArrowLine::CVEditToolArrowLine(CVEdit* owner) : CVEditToolPolygon(owner) {}

bool CVEditToolArrowLine2::Diamond() const { return true; }

void CVEditToolArrowLine::GetPenRect(RECT* out, POINT point, int width) const {
  if (out) *out = CVEditToolBrush::PenSquare(point, width);
}

void CVEditToolArrowLine::AddPoint(int x, int y, BOOL close) {
  CVEditTool::AddPoint(x, y, close);
  // While the outline is open, lastFixed_ equals the number of points, as the base sets it to 0 on
  // the first; closing leaves it at 0.
  if (!close) ++lastFixed_;
}

void CVEditToolArrowLine::SetLine(int x1, int y1, int x2, int y2) {
  const std::vector<POINT> outline =
      FilledArrowOutline(POINT{x1, y1}, POINT{x2, y2}, arrowLength_, arrowWidth_, penWidth_, Diamond());
  PointsRef().clear();
  // With eight outline entries, i runs from 0 to 6, and the call for 6 closes the figure by
  // repeating the first point.
  lastFixed_ = 0;
  // The outline comes closed; the last vertex before the repeated tip closes it again here.
  for (size_t i = 0; i + 1 < outline.size(); ++i) AddPoint(outline[i].x, outline[i].y, i + 2 == outline.size());
}

void CVEditToolArrowLine::SetPenWidth(int width) {
  CVEditTool::SetPenWidth(width);
  SetLine(start_.x, start_.y, current_.x, current_.y);
  CreateDrawFrame();
}

int CVEditToolArrowLine::GetDefaultCursorId() const {
  const int id = GetCursorId();
  return IsComplete() && id != kCursorNone ? id : 4015;
}

void CVEditToolArrowLine::UpdateLineTracker() {
  if (!tracker_) return;
  const std::vector<POINT> ends{start_, current_};
  tracker_->SetPointArray(ends, 2);
  const RECT r = GetBoundRect();
  tracker_->SetRect(r.left, r.top, r.right, r.bottom);
}

// The outline is computed with the present arrow size and pen width, since the record supplies
// only the ends, the mirror state and the colour values.
void CVEditToolArrowLine::RestoreUndo(const CVEditToolUndoData& record) {
  start_ = record.startPoint;
  current_ = record.currentPoint;
  SetLine(start_.x, start_.y, current_.x, current_.y);
  SetOwnerMirror(record.mirrorState);
  if (owner_) {
    owner_->SetForegroundValue(record.foreValue);
    owner_->SetBackgroundValue(record.backValue);
  }
  UpdateLineTracker();
}

int CVEditToolArrowLine::HitTest(int x, int y, BOOL) {
  if (!tracker_) return hitCode_ = kHitNone;
  // The ends are tested before the body, so that a point on both picks up the end.
  if (const int v = tracker_->HitVertex(x, y); v >= 0) {
    vertexIndex_ = v;
    return hitCode_ = kHitVertex;
  }
  if (tracker_->HitBody(x, y)) {
    dragOrigin_ = ToImage(x, y);
    return hitCode_ = kHitBody;
  }
  return hitCode_ = kHitNone;
}

void CVEditToolArrowLine::DragTo(unsigned flags, int x, int y) {
  const POINT p = ToImage(x, y);
  if (hitCode_ == kDragMove) {
    const int dx = p.x - dragOrigin_.x, dy = p.y - dragOrigin_.y;
    start_ = POINT{start_.x + dx, start_.y + dy};
    current_ = POINT{current_.x + dx, current_.y + dy};
    // Moving the origin along makes each call add only the latest step: from 10 to 14 and then 15
    // adds 4 and 1.
    dragOrigin_ = p;
  } else if (hitCode_ == kDragVertex && (vertexIndex_ == 0 || vertexIndex_ == 1)) {
    POINT& moved = vertexIndex_ == 0 ? start_ : current_;
    const POINT other = vertexIndex_ == 0 ? current_ : start_;
    // The end being dragged snaps to directions seen from the other end, which stays put.
    moved = (flags & kAllowSnap) && ShiftDown() ? SnapAngle(p, other) : p;
  } else {
    return;
  }
  SetLine(start_.x, start_.y, current_.x, current_.y);
  UpdateLineTracker();
}

BOOL CVEditToolArrowLine::OnLButtonUp(unsigned, int x, int y) {
  if (!IsMoving()) return FALSE;
  // Turns the drag code back into a hit code for the place where the button was released.
  HitTest(x, y, FALSE);
  SetMoving(FALSE);
  // Recorded once on release, so a whole drag is undone in one step.
  RecordUndo();
  ConfineCursor(FALSE);
  RefreshOwnerCursor();
  return FALSE;
}

void CVEditToolArrowLine::DrawShapeOutline(plat::HDC dc, const RECT*, const double*, BOOL, BOOL withTracker) {
  if (IsComplete() && withTracker && tracker_) tracker_->Draw(dc, nullptr, nullptr, 0, TRUE);
}

void CVEditToolArrowLine::CreateDrawFrame() {
  tracker_.reset();
  // A line thinner than 2 gets no tracker, and without one HitTest finds nothing.
  if (penWidth_ < 2) return;
  auto frame = std::make_unique<CDrawLineFrame>(owner_ ? owner_->view : nullptr);
  frame->color = kTrackerColor;
  tracker_ = std::move(frame);
  tracker_->SetPenWidth(penWidth_);
  UpdateLineTracker();
}

}  // namespace kelda

/*
 * Draws, edits and fills a polygon whose vertex list changes form. While drawing, the last entry
 * follows the mouse and lastFixed_ is the index before it; the closing double click appends a copy
 * of the first vertex, and the later edits keep that copy equal. Edits work on a copy of the list
 * and hand it to RebuildBounds, which renews points, box and tracker together. In the paste
 * protocol the points travel with an image's rectangle, so MovePoints and the bounds are updated
 * separately. For burning, GetSpans gives the inside of a row, and PrepareDistanceTest must fill
 * the edge tables before IsNearOutline reads them.
 */
#include "edit/tools/VEditToolPolygon.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/ShapeFill.h"
#include "image/Dib.h"
#include "platform/raster/Pens.h"
#include "platform/ui/Prompter.h"

namespace kelda {
namespace {

constexpr unsigned kNoUndo = 0x08;
constexpr unsigned kNoRepaint = 0x10;
constexpr COLORREF kTrackerColor = RGB(255, 0, 0);

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

double Squared(double dx, double dy) { return dx * dx + dy * dy; }

}  // namespace

// When set, PrepareDistanceTest takes the same path as a failed allocation.
bool CVEditToolPolygon::failTableAllocation = false;

CVEditToolPolygon::CVEditToolPolygon(CVEdit* owner) : CVEditTool(owner) { lastFixed_ = 0; }

CVEditToolPolygon::~CVEditToolPolygon() = default;

// A closed triangle has 4 entries because its first vertex is stored twice. Deleting is allowed
// from 5 entries up, so a triangle is the smallest result.
BOOL CVEditToolPolygon::CanDeleteVertex() const {
  return IsComplete() && hitCode_ == kHitVertex && GetPoints().size() > 4;
}

int CVEditToolPolygon::GetDefaultCursorId() const {
  const int id = IsComplete() ? GetCursorId() : kCursorNone;
  return id == kCursorNone ? 4017 : id;
}

// Takes the new list by value and stores it along with its bounds. An empty list leaves the old
// box as it was. The tracker comes last, since it is given the stored points and box.
void CVEditToolPolygon::RebuildBounds(std::vector<POINT> pts) {
  if (!pts.empty()) {
    GrowRects(pts[0], true);
    for (size_t i = 1; i < pts.size(); ++i) ExtendBounds(pts[i]);
  }
  SetPoints(std::move(pts));
  if (tracker_) {
    tracker_->SetPointArray(GetPoints(), static_cast<int>(GetPoints().size()));
    const RECT r = GetBoundRect();
    tracker_->SetRect(r.left, r.top, r.right, r.bottom);
  }
}

// Shifts the vertices alone. The box and the tracker stay put, so the caller has to move them by
// the same amount.
void CVEditToolPolygon::MovePoints(int dx, int dy) {
  std::vector<POINT> pts = GetPoints();
  for (POINT& p : pts) p = POINT{p.x + dx, p.y + dy};
  SetPoints(std::move(pts));
}

// ---- drawing vertex by vertex ----

BOOL CVEditToolPolygon::OnLButtonDown(unsigned flags, int x, int y) {
  plat::HDC dc = ViewDC();
  if (IsComplete() && !IsMoving()) {
    if (BeginDrag(x, y) == kHitNone) return TRUE;
    DrawTracker(dc);
    SetMoving(TRUE);
    RefreshOwnerCursor();
    ConfineCursor(TRUE);
    if (!(flags & kNoRepaint)) RepaintWithoutFigure();
    DrawTracker(dc);
    return FALSE;
  }
  const POINT p = ToImage(x, y);
  if (IsDrawing()) {
    std::vector<POINT> pts = GetPoints();
    if (lastFixed_ < 0 || static_cast<size_t>(lastFixed_) + 1 >= pts.size()) return FALSE;
    // A second press on the last vertex adds nothing, which keeps edges of zero length out of the
    // list.
    if (Same(pts[static_cast<size_t>(lastFixed_)], p)) return FALSE;
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
    // The following entry is fixed and a new one is appended: [A, m] with lastFixed_ 0 becomes [A,
    // B, B] with lastFixed_ 1 after a click at B.
    pts[static_cast<size_t>(++lastFixed_)] = p;
    pts.push_back(p);
    SetPoints(std::move(pts));
    // The bounds grow by clicked points alone; mouse moves do not touch them.
    ExtendBounds(p);
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
    return FALSE;
  }
  Reset();
  TakePageFlags();
  lastFixed_ = 0;
  AddPoint(p.x, p.y, FALSE);
  AddPoint(p.x, p.y, FALSE);
  SetDrawing(TRUE);
  UpdateOwnerColors(TRUE);
  ConfineCursor(TRUE);
  return FALSE;
}

BOOL CVEditToolPolygon::OnMouseMove(unsigned flags, int x, int y) {
  plat::HDC dc = ViewDC();
  if (IsDrawing()) {
    std::vector<POINT> pts = GetPoints();
    if (pts.empty()) return FALSE;
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
    // Just the last entry moves while drawing; the placed vertices before it stay.
    pts.back() = ToImage(x, y);
    SetPoints(std::move(pts));
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
  } else if (IsMoving()) {
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
    DragTo(flags, x, y);
    DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
  } else if (IsComplete()) {
    HitTest(x, y, FALSE);
  }
  return FALSE;
}

BOOL CVEditToolPolygon::OnLButtonDblClk(unsigned flags, int x, int y) {
  if (!IsDrawing()) return FALSE;
  plat::HDC dc = ViewDC();
  DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
  const POINT p = ToImage(x, y);
  std::vector<POINT> pts = GetPoints();
  // The first press of the double click has usually fixed this point already, so the follower is a
  // duplicate and is dropped. If the pointer moved in between, the follower becomes one more
  // vertex at the new spot.
  if (lastFixed_ >= 0 && static_cast<size_t>(lastFixed_) < pts.size() && Same(pts[static_cast<size_t>(lastFixed_)], p)) {
    pts.pop_back();
    --lastFixed_;
    SetPoints(std::move(pts));
  } else if (!pts.empty()) {
    pts.back() = p;
    SetPoints(std::move(pts));
    ExtendBounds(p);
  }
  // Three vertices are needed. Clicks at A, B and C with the double click on C give [A, B, C, C],
  // cut to [A, B, C] and closed to [A, B, C, A].
  if (GetPoints().size() > 2) {
    pts = GetPoints();
    pts.push_back(pts.front());
    SetPoints(std::move(pts));
    lastFixed_ = 0;
    ConfineCursor(FALSE);
    SetComplete(TRUE);
    SetDrawing(FALSE);
    CreateDrawFrame();
    ClearUndo();
    if (!(flags & kNoUndo)) RecordUndo();
    RenderShape(dc, nullptr, nullptr, -1, TRUE, FALSE);
  } else {
    ui::Beep(ui::MB_ICONEXCLAMATION);
    // Too few vertices, so drawing goes on: [A, B, B] was cut to [A, B] with lastFixed_ 0, and
    // this puts back the follower and lastFixed_ 1. If the point was new, it stays as a fixed
    // vertex.
    ++lastFixed_;
    pts = GetPoints();
    pts.push_back(p);
    SetPoints(std::move(pts));
  }
  // Runs for both outcomes: it shows the active figure with its tracker, or the band that goes on.
  DrawShapeOutline(dc, nullptr, nullptr, FALSE, TRUE);
  return FALSE;
}

void CVEditToolPolygon::DragTo(unsigned, int x, int y) {
  const POINT p = ToImage(x, y);
  std::vector<POINT> pts = GetPoints();
  if (hitCode_ == kDragMove) {
    const int dx = p.x - dragOrigin_.x, dy = p.y - dragOrigin_.y;
    for (POINT& q : pts) q = POINT{q.x + dx, q.y + dy};
    // The next step is measured from here, so the shifts do not add up twice.
    dragOrigin_ = p;
  } else if (hitCode_ == kDragVertex && vertexIndex_ >= 0 && static_cast<size_t>(vertexIndex_) < pts.size()) {
    pts[static_cast<size_t>(vertexIndex_)] = p;
    // The closing copy must move with the first vertex, or the polygon would come open.
    if (vertexIndex_ == 0) pts.back() = p;
  } else {
    // Any other hit code leaves the figure as it is, without rebuilding the bounds.
    return;
  }
  RebuildBounds(std::move(pts));
}

// Puts the following vertex under the cursor without drawing; the band must be erased before the
// call and redrawn after it.
void CVEditToolPolygon::SyncWithCursor(int keyFlag, int) {
  if (!IsDrawing() || keyFlag != 0 || !owner_ || !owner_->view || GetPoints().empty()) return;
  std::vector<POINT> pts = GetPoints();
  pts.back() = shapefill::CursorImagePoint(*owner_->view);
  SetPoints(std::move(pts));
}

int CVEditToolPolygon::HitTest(int x, int y, BOOL bodyOnly) {
  if (!tracker_) return hitCode_ = kHitNone;
  if (bodyOnly) return hitCode_ = tracker_->HitBody(x, y) ? kHitBody : kHitNone;
  // The index is stored even on a miss, so vertexIndex_ turns negative then. A vertex hit returns
  // before the segment test and leaves segmentIndex_ at its older value.
  if ((vertexIndex_ = tracker_->HitVertex(x, y)) >= 0) return hitCode_ = kHitVertex;
  if ((segmentIndex_ = tracker_->HitSegment(x, y)) >= 0) return hitCode_ = kHitSegment;
  if (tracker_->HitBody(x, y)) {
    dragOrigin_ = ToImage(x, y);
    return hitCode_ = kHitBody;
  }
  return hitCode_ = kHitNone;
}

// The frame takes the box and the vertices as they are now, so both have to be final before this
// is called.
void CVEditToolPolygon::CreateDrawFrame() {
  tracker_.reset();
  auto frame = std::make_unique<CDrawPolyFrame>(owner_ ? owner_->view : nullptr);
  frame->color = kTrackerColor;
  const RECT r = GetBoundRect();
  frame->SetRect(r.left, r.top, r.right, r.bottom);
  frame->SetPointArray(GetPoints(), static_cast<int>(GetPoints().size()));
  tracker_ = std::move(frame);
}

BOOL CVEditToolPolygon::InsertVertex(int x, int y) {
  std::vector<POINT> pts = GetPoints();
  if (segmentIndex_ < 0 || static_cast<size_t>(segmentIndex_) + 1 > pts.size()) return TRUE;
  // The new vertex goes after the segment's start. For [A, B, C, A], segment 2 inserts at 3 and
  // gives [A, B, C, P, A], so the closing copy stays last.
  pts.insert(pts.begin() + segmentIndex_ + 1, ToImage(x, y));
  RebuildBounds(std::move(pts));
  RecordUndo();
  // Indices after the insertion have shifted, so the hit is dropped; a second call without a new
  // hit test stops at the range check.
  hitCode_ = kHitNone;
  segmentIndex_ = -1;
  return TRUE;
}

BOOL CVEditToolPolygon::DeleteVertex() {
  std::vector<POINT> pts = GetPoints();
  // The closing copy cannot be chosen itself: it goes with index 0. Refused deletions also return
  // TRUE.
  if (vertexIndex_ < 0 || pts.size() <= 4 || static_cast<size_t>(vertexIndex_) + 1 >= pts.size()) return TRUE;
  pts.erase(pts.begin() + vertexIndex_);
  // Without its first vertex the list ends in a copy of a vertex that is gone. [A, B, C, D, A]
  // becomes [B, C, D, A] and is closed again as [B, C, D, B].
  if (vertexIndex_ == 0) {
    pts.pop_back();
    pts.push_back(pts.front());
  }
  RebuildBounds(std::move(pts));
  RecordUndo();
  return TRUE;
}

// Goes back one stage per call: from a drawn figure to an active one, from active to drawing, and
// then vertex by vertex until it is reset. The result is 1 when a step was taken and -1 when there
// was none, or when the reset leaves an owner that has committed before.
int CVEditToolPolygon::StepBack() {
  if (IsDrawn()) {
    lastFixed_ = 0;
    SetDrawn(FALSE);
    SetDrawing(FALSE);
    SetMoving(FALSE);
    SetComplete(TRUE);
    if (owner_) {
      owner_->UpdateDrawColors(TRUE);
      if (tracker_) tracker_->color = owner_->foreColor;
    }
    return 1;
  }
  if (!IsComplete() && !IsDrawing()) return -1;
  ClearUndo();
  plat::HDC dc = ViewDC();
  // Removes the preview as it stands; the branches that keep a band draw it again after the list
  // has changed.
  if (owner_) owner_->DrawPreview(0, dc, nullptr, FALSE);
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  std::vector<POINT> pts = GetPoints();
  if (IsComplete()) {
    // This sets the complete flag again before it returns, so it has to run before
    // SetComplete(FALSE) below.
    RepaintWithoutFigure();
    const int before = static_cast<int>(pts.size());
    if (!pts.empty()) pts.pop_back();
    // Reopening releases the last vertex: [A, B, C, A] has 4 entries, the closing copy goes, and
    // lastFixed_ becomes 1. A and B stay fixed while C follows the cursor.
    lastFixed_ = before - 3;
    SetDrawing(TRUE);
    SetComplete(FALSE);
    SetDrawn(FALSE);
    SetMoving(FALSE);
    tracker_.reset();
    if (view) {
      CQUILLARNDoc* doc = view->GetDocument();
      // The modified mark is taken back just when no page has been edited.
      if (doc && !doc->IsAnyPageEdited() && doc->IsModified()) doc->SetModifiedFlag(FALSE);
      if (!pts.empty()) pts.back() = shapefill::CursorImagePoint(*view);
    }
    SetPoints(std::move(pts));
    if (owner_) owner_->DrawPreview(0, dc, nullptr, FALSE);
    ConfineCursor(TRUE);
    return 1;
  }
  // The first vertex alone is left, so the figure is given up entirely.
  if (lastFixed_ == 0) {
    Reset();
    ConfineCursor(FALSE);
    return owner_ && owner_->committed ? -1 : 1;
  }
  if (lastFixed_ < 1) return -1;
  // With [A, B, m] and lastFixed_ 1 the follower is dropped, B takes its place at the cursor, and
  // lastFixed_ becomes 0.
  pts.pop_back();
  if (view && !pts.empty()) pts.back() = shapefill::CursorImagePoint(*view);
  --lastFixed_;
  SetPoints(std::move(pts));
  if (owner_) owner_->DrawPreview(0, dc, nullptr, FALSE);
  return 1;
}

// ---- carried on a pasted image ----

BOOL CVEditToolPolygon::OnLButtonDownPlace(unsigned, int x, int y, SIZE image) {
  plat::HDC dc = ViewDC();
  const POINT p = ToImage(x, y);
  if (!IsComplete() || IsMoving()) {
    TakePageFlags();
    SetBoundRect(p, POINT{p.x + image.cx, p.y + image.cy});
    SetPrevRect(POINT{0, 0}, POINT{image.cx, image.cy});
    // The vertices are relative to the image's top left corner until now; adding the pointer
    // position puts them on the page, so (5,8) dropped at (100,50) becomes (105,58).
    MovePoints(p.x, p.y);
    SetDrawing(TRUE);
    UpdateOwnerColors(TRUE);
    ConfineCursor(TRUE);
    DrawOwnerClip(dc, 0);
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    return FALSE;
  }
  if (BeginDrag(x, y) == kHitNone) return TRUE;
  // Erases outline and tracker before the repaint, and both are drawn again after it for the first
  // move step.
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  SetMoving(TRUE);
  RefreshOwnerCursor();
  ConfineCursor(TRUE);
  RepaintWithoutFigure();
  DrawOwnerClip(dc, 0);
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  return FALSE;
}

BOOL CVEditToolPolygon::OnMouseMovePlace(unsigned, int x, int y, SIZE image) {
  plat::HDC dc = ViewDC();
  const POINT p = ToImage(x, y);
  if (IsDrawing()) {
    DrawOwnerClip(dc, 0);
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    const RECT b = GetBoundField();
    // The shift is the distance from the old box corner to the pointer, so the vertices must move
    // before the box is replaced; in the other order the distance would be zero.
    MovePoints(p.x - b.left, p.y - b.top);
    SetBoundRect(p, POINT{p.x + image.cx, p.y + image.cy});
    DrawOwnerClip(dc, 0);
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    return FALSE;
  }
  if (IsMoving() && hitCode_ == kDragMove) {
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    DrawOwnerClip(dc, 0);
    const int dx = p.x - dragOrigin_.x, dy = p.y - dragOrigin_.y;
    MovePoints(dx, dy);
    const RECT b = GetBoundField();
    // The box takes the same shift as the vertices, which keeps their place inside the image.
    SetBoundRect(RECT{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy});
    dragOrigin_ = p;
    if (tracker_) {
      const RECT r = GetBoundRect();
      tracker_->SetRect(r.left, r.top, r.right, r.bottom);
    }
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    DrawOwnerClip(dc, 0);
    return FALSE;
  }
  // A carried polygon is moved as a whole, so just the body is tested and no vertex can be picked.
  if (!IsMoving() && IsComplete()) HitTest(x, y, TRUE);
  return FALSE;
}

BOOL CVEditToolPolygon::OnLButtonUpPlace(unsigned, int x, int y, SIZE image) {
  plat::HDC dc = ViewDC();
  const int finalMode = owner_ && owner_->IsTransparent() ? 2 : 1;
  if (IsMoving()) {
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    DrawOwnerClip(dc, 0);
    // The drag code is replaced by the hit under the pointer before the owner's cursor is
    // refreshed.
    HitTest(x, y, TRUE);
    SetMoving(FALSE);
    RecordUndo();
    ConfineCursor(FALSE);
    RefreshOwnerCursor();
    DrawOwnerClip(dc, finalMode);
    DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
    return FALSE;
  }
  if (!IsDrawing()) return FALSE;
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  DrawOwnerClip(dc, 0);
  const POINT p = ToImage(x, y);
  const RECT b = GetBoundField();
  // One last alignment with the release point, done as in the mouse move, with the vertices before
  // the box.
  MovePoints(p.x - b.left, p.y - b.top);
  SetBoundRect(p, POINT{p.x + image.cx, p.y + image.cy});
  // The tracker here is a frame about the image's rectangle, not the vertex frame of
  // CreateDrawFrame, so a pasted polygon has no vertex handles.
  auto frame = std::make_unique<CDrawPasteFrame>(owner_ ? owner_->view : nullptr);
  frame->color = owner_ ? owner_->foreColor : kTrackerColor;
  const RECT r = GetBoundRect();
  frame->SetRect(r.left, r.top, r.right, r.bottom);
  tracker_ = std::move(frame);
  SetComplete(TRUE);
  SetDrawing(FALSE);
  ClearUndo();
  RecordUndo();
  DrawOwnerClip(dc, finalMode);
  DrawShapeOutline(dc, nullptr, nullptr, TRUE, TRUE);
  ConfineCursor(FALSE);
  return FALSE;
}

// ---- paste ----

void CVEditToolPolygon::CopyShapeTo(void*, void*, CVEdit* other) {
  if (!other || !other->shape) return;
  const RECT b = GetBoundRect();
  std::vector<POINT> pts = GetPoints();
  for (POINT& p : pts) p = POINT{p.x - b.left, p.y - b.top};
  RECT box{0, 0, 0, 0};
  for (size_t i = 0; i < pts.size(); ++i) {
    // Starting from the first vertex keeps the origin from being counted as a point of the figure.
    if (i == 0) box = RECT{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    box = RECT{std::min(box.left, pts[i].x), std::min(box.top, pts[i].y), std::max(box.right, pts[i].x),
               std::max(box.bottom, pts[i].y)};
  }
  other->shape->SetPoints(std::move(pts));
  other->shape->SetPrevRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
}

// Turns page coordinates into image coordinates: the box becomes outer's size from the origin, and
// its top left corner is taken off each vertex. A missing point list gives an empty figure, and a
// missing outer changes nothing.
void CVEditToolPolygon::MakeRelative(const RECT* outer, const RECT* inner, const std::vector<POINT>* points, void*) {
  if (!outer) return;
  SetBoundRect(RECT{0, 0, outer->right - outer->left, outer->bottom - outer->top});
  std::vector<POINT> pts = points ? *points : std::vector<POINT>{};
  // The inner rectangle is used without a shift, so it must already be relative. It grows to take
  // in the vertices; without it the result starts at the origin.
  RECT r = inner ? *inner : RECT{0, 0, 0, 0};
  for (POINT& p : pts) {
    p = POINT{p.x - outer->left, p.y - outer->top};
    r = RECT{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
  }
  SetPoints(std::move(pts));
  SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
}

int CVEditToolPolygon::SetImageRect(int x, int y, SIZE image) {
  SetBoundRect(RECT{x, y, x + image.cx, y + image.cy});
  const RECT prev = GetPrevRect();
  SetPrevRect(POINT{prev.left - x, prev.top - y}, POINT{prev.right - x, prev.bottom - y});
  // The vertices are expected relative to the image and are moved with it to the page.
  MovePoints(x, y);
  return static_cast<int>(GetPoints().size());
}

// ---- spans and the distance to the outline ----

std::unique_ptr<std::vector<int>> CVEditToolPolygon::GetSpans(int row, int left, int right) {
  const img::CDib* page = owner_ && owner_->view ? owner_->view->GetCurrentDib() : nullptr;
  if (!page || row < 0 || row >= page->GetHeight() || right - left < 1 || left < 0 || right > page->GetWidth())
    return nullptr;
  const std::vector<POINT>& pts = GetPoints();
  const size_t n = pts.size();
  if (n < 2) return nullptr;
  const bool flip = MirrorDiffers() != FALSE;
  const int width = page->GetWidth();
  auto spans = std::make_unique<std::vector<int>>();
  spans->reserve(10);
  // The first edge begins where the last one ends, so the direction of the last edge is its
  // predecessor's.
  int previous = pts[n - 1].y - pts[n - 2].y;
  for (size_t i = 0; i + 1 < n; ++i) {
    POINT a = pts[i], b = pts[i + 1];
    if (flip) {
      // Columns are pixel indices here, so column 0 maps to width - 1: in a width of 100, column
      // 10 becomes 89.
      a.x = width - a.x - 1;
      b.x = width - b.x - 1;
    }
    if (Same(a, b)) continue;
    if ((a.y < row && b.y < row) || (a.y > row && b.y > row)) continue;
    const int dy = b.y - a.y;
    // A vertex on the row belongs to two edges. If both run the same way it must count once, so
    // the second is skipped; at a peak both count and give a stretch of one pixel. Counting
    // wrongly would swap inside and outside for the rest of the row. A horizontal edge is skipped
    // and leaves the stored direction alone.
    if (a.y == row && (dy == 0 || (dy > 0 && previous > 0) || (dy < 0 && previous < 0))) continue;
    const POINT& l = a.x <= b.x ? a : b;
    const POINT& r = a.x <= b.x ? b : a;
    int x;
    if (l.x == r.x || l.y == r.y)
      x = l.x;
    else
      x = static_cast<int>(static_cast<double>(row - l.y) * (r.x - l.x) / (r.y - l.y) + l.x + 0.5);
    // Kept in order on insertion, since edges are visited in drawing order and not from left to
    // right.
    spans->insert(std::lower_bound(spans->begin(), spans->end(), x), x);
    previous = dy;
  }
  ClipSpans(*spans, left, right);
  if (spans->empty()) return nullptr;
  // Each second entry is the last inside pixel and becomes an exclusive end: crossings 3 and 7
  // give 3 to 8. An end already at the right limit stays there.
  for (size_t k = 1; k < spans->size(); k += 2)
    if ((*spans)[k] < right) ++(*spans)[k];
  return spans;
}

// Fills one table row per edge for IsNearOutline and replaces earlier tables. Vertices passed in
// are used as given, while the stored ones are mirrored if the page's state has changed. FALSE
// means that memory ran out and the tables are empty.
BOOL CVEditToolPolygon::PrepareDistanceTest(int tolerance, const RECT*, const std::vector<POINT>* points) {
  FreeEdgeTables();
  std::vector<POINT> working = points ? *points : GetPoints();
  if (!points && storedMirror_ != PageMirror()) {
    const int width = PageWidth();
    for (POINT& p : working) p.x = width - p.x;
  }
  const size_t n = working.size();
  try {
    if (failTableAllocation) throw std::bad_alloc();
    // Sized by vertices, which is more than the edges need; edgeCount_ tells how many rows are in
    // use.
    for (auto* table : {&maxX_, &maxY_, &minX_, &minY_, &startX_, &startY_, &endX_, &endY_}) table->resize(n);
    slope_.resize(n);
    intercept_.resize(n);
  } catch (const std::bad_alloc&) {
    FreeEdgeTables();
    return FALSE;
  }
  squaredTolerance_ = static_cast<double>(tolerance) * tolerance;
  edgeCount_ = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const POINT a = working[i], b = working[i + 1];
    if (Same(a, b)) continue;
    const size_t e = static_cast<size_t>(edgeCount_++);
    // Edges along an axis keep no intercept, and a vertical one would divide by zero.
    // IsNearOutline handles both kinds without the line equation.
    if (a.x == b.x || a.y == b.y) {
      slope_[e] = 0;
    } else {
      // From (0,1) to (4,3) the slope is 0.5 and the intercept is 3 - 0.5 * 4 = 1.
      slope_[e] = static_cast<double>(b.y - a.y) / (b.x - a.x);
      intercept_[e] = b.y - slope_[e] * b.x;
    }
    startX_[e] = a.x, startY_[e] = a.y, endX_[e] = b.x, endY_[e] = b.y;
    minX_[e] = std::min(a.x, b.x), maxX_[e] = std::max(a.x, b.x);
    minY_[e] = std::min(a.y, b.y), maxY_[e] = std::max(a.y, b.y);
  }
  return TRUE;
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void CVEditToolPolygon::FreeEdgeTables() {
  for (auto* table : {&maxX_, &maxY_, &minX_, &minY_, &startX_, &startY_, &endX_, &endY_}) std::vector<int>().swap(*table);
  std::vector<double>().swap(slope_);
  std::vector<double>().swap(intercept_);
  edgeCount_ = 0;
}

BOOL CVEditToolPolygon::IsNearOutline(int x, int y, double* d2) const {
  // Starts beyond the limit, so a figure with no edges, or none close enough, is reported as not
  // near.
  double best = squaredTolerance_ + 1;
  // An edge whose extent lies a band's width away on either axis cannot come closer.
  const double reach = std::sqrt(squaredTolerance_);
  for (size_t e = 0; e < static_cast<size_t>(edgeCount_); ++e) {
    if (x + reach < minX_[e] || x - reach > maxX_[e] || y + reach < minY_[e] || y - reach > maxY_[e]) continue;
    // The nearer end is the distance when the perpendicular from the point misses the edge.
    const double ends = std::min(Squared(x - startX_[e], y - startY_[e]), Squared(x - endX_[e], y - endY_[e]));
    double f = ends;
    if (startX_[e] == endX_[e]) {
      if (y >= minY_[e] && y <= maxY_[e]) f = Squared(x - startX_[e], 0);
    } else if (startY_[e] == endY_[e]) {
      if (x >= minX_[e] && x <= maxX_[e]) f = Squared(0, y - startY_[e]);
    } else {
      const double m = slope_[e];
      const double c = startY_[e] - m * startX_[e];
      // Foot of the perpendicular on the edge's line. For the edge (0,0) to (10,10) and the point
      // (4,6) it is (5,5), which lies on the edge; along is -2, and 4 / 2 gives a squared distance
      // of 2.
      const double xf = (x + m * (y - startY_[e] + m * startX_[e])) / (m * m + 1);
      const double yf = m * xf + c;
      if (xf >= minX_[e] && xf <= maxX_[e] && yf >= minY_[e] && yf <= maxY_[e]) {
        const double along = intercept_[e] + m * x - y;
        f = std::min(f, along * along / (m * m + 1));
      }
    }
    best = std::min(best, f);
  }
  // The limit is exclusive: with a tolerance of 3, a squared distance of 9 is not near. d2 is
  // written for a hit alone.
  if (!(best < squaredTolerance_)) return FALSE;
  if (d2) *d2 = best;
  return TRUE;
}

// ---- drawing ----

void CVEditToolPolygon::DrawEdge(plat::HDC dc, POINT a, POINT b, const shapefill::Place& place, const RECT& clip) const {
  // The owner and its view must exist; DrawShapeOutline checks both before it calls this.
  CQUILLARNView& view = *owner_->view;
  const POINT p = shapefill::ToClient(view, a, place);
  const POINT q = shapefill::ToClient(view, b, place);
  view.DrawClippedLine(dc, p.x, p.y, q.x, q.y, &clip);
}

void CVEditToolPolygon::DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                                         BOOL withTracker) {
  if (!dc || !owner_ || !owner_->view) return;
  if (IsComplete() && withTracker && tracker_) tracker_->Draw(dc, imageArea, zoom, 0, FALSE);
  std::vector<POINT> pts = GetPoints();
  const size_t n = pts.size();
  if (n < 2) return;
  CQUILLARNView& view = *owner_->view;
  const shapefill::Place place = shapefill::PlaceOf(view, imageArea, zoom);
  RECT clip = place.clip;
  RECT carrier{0, 0, 0, 0};
  if (placed) {
    carrier = shapefill::ToClient(view, GetBoundRect(), place);
    const RECT meet = shapefill::Intersect(carrier, clip);
    // Leaves before the drawing mode is changed, so there is nothing to restore.
    if (shapefill::IsEmpty(meet)) return;
    clip = meet;
  }
  const int oldRop = plat::SetROP2(dc, GetOutlineRop(TRUE));
  owner_->UpdateDrawColors(TRUE);
  plat::UniquePen pen(plat::CreatePen(plat::PS_INSIDEFRAME, 1, owner_->foreColor));
  {
    // The inner block ends the pen's selection before the pen itself is destroyed.
    plat::CSelectObject<plat::HPEN> hold(dc, pen.get());
    if (placed) {
      // The image's frame is drawn just while it is being placed; afterwards the tracker shows it.
      if (IsDrawing()) view.DrawRectClipped(dc, &carrier, &clip, FALSE);
      const img::CDib* page = view.GetCurrentDib();
      if (IsDrawn() && page)
        clip = shapefill::Intersect(clip, shapefill::ToClient(view, RECT{0, 0, page->GetWidth(), page->GetHeight()}, place));
      if (MirrorDiffers() && (n == 2 || IsDrawn()))
        for (POINT& p : pts) p.x = PageWidth() - p.x;
    }
    if (n == 2) {
      // With two points there is one edge, from the follower to the fixed vertex. The clamp keeps
      // the index within the pair.
      const size_t fixed = static_cast<size_t>(std::clamp(lastFixed_, 0, 1));
      DrawEdge(dc, pts[1], pts[fixed], place, clip);
    } else {
      for (size_t i = 0; i + 1 < n; ++i) DrawEdge(dc, pts[i], pts[i + 1], place, clip);
      // Joins the follower to the first vertex, so the band already looks closed while drawing. In
      // a finished list both ends are equal.
      DrawEdge(dc, pts[n - 1], pts[0], place, clip);
    }
  }
  // Zero means that setting the mode failed, so there is no old mode to put back.
  if (oldRop) plat::SetROP2(dc, oldRop);
}

void CVEditToolPolygon::RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int, BOOL,
                                    BOOL feedback) {
  if (!dc || !owner_ || !owner_->view || !(owner_->capabilities & 0x200)) return;
  CQUILLARNView& view = *owner_->view;
  const img::CDib* page = view.GetCurrentDib();
  if (!page || GetPoints().size() < 2) return;
  const shapefill::Place place = shapefill::PlaceOf(view, imageArea, zoom);
  RECT bound = GetBoundRect();
  CQUILLARNView::NormalizeRect(bound);
  // A lasting drawing is cut to the page and the area shown, while a reversible one keeps its
  // whole box.
  if (GetOutlineRop(feedback) != plat::R2_NOTXORPEN) {
    const RECT area = shapefill::Intersect(place.area, RECT{0, 0, page->GetWidth(), page->GetHeight()});
    bound = shapefill::Intersect(bound, area);
  }
  if (shapefill::IsEmpty(bound)) return;
  const RECT b = shapefill::ToClient(view, bound, place);
  std::vector<POINT> client = GetPoints();
  const bool flip = MirrorDiffers() != FALSE;
  for (POINT& p : client) {
    // Mirrored in image coordinates, before the conversion to the client area.
    if (flip) p.x = page->GetWidth() - p.x;
    p = shapefill::ToClient(view, p, place);
  }
  std::vector<POINT> relative = client;
  // The figure receives its vertices relative to the client box's corner, the same corner that
  // RenderFilled gets through b.
  for (POINT& p : relative) p = POINT{p.x - b.left, p.y - b.top};
  shapefill::Figure figure;
  figure.points = &relative;
  // Works from the client vertices and takes off the target's offset, so the same code can fill
  // the view or a bitmap with its own origin. The view and the vertices are captured by reference,
  // so the figure must not be kept after this call.
  figure.fill = [&view, &client](plat::HDC target, POINT offset, const RECT& clip) {
    std::vector<POINT> pts = client;
    for (POINT& p : pts) p = POINT{p.x - offset.x, p.y - offset.y};
    view.DrawPolygonClipped(target, pts.data(), static_cast<int>(pts.size()), &clip, TRUE);
  };
  shapefill::RenderFilled(*this, dc, b, place.zoom, feedback, figure);
}

}  // namespace kelda

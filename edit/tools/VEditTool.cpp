/*
 * Holds the state that the drawing tools share: the vertices, the bound and previous rectangles,
 * each with a twin mirrored across the page width, the tracker and the undo list. Points arrive
 * through AddPoint, which grows the rectangles and refreshes the twins. HitTest stores a code that
 * BeginDrag and GetCursorId then read, so it has to run before them. Undo and Redo restore a
 * record together with the mirror state it was taken in, then flip the shape if the page now
 * differs from that state.
 */
#include "edit/VEditTool.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/DrawFrame.h"
#include "image/Dib.h"
#include "image/Tile24Bpp.h"
#include "image/Tile8Bpp.h"
#include "image/TileMono.h"

namespace kelda {
namespace {

RECT Normalized(RECT r) {
  CQUILLARNView::NormalizeRect(r);
  return r;
}

// Mirrors a rectangle across a page of the given width. Left and right trade places, so the result
// is normalized again: with width 100, left 10 and right 30 become 90 and 70, then 70 and 90.
RECT Twin(const RECT& r, int width) { return Normalized(RECT{width - r.left, r.top, width - r.right, r.bottom}); }

RECT AtOrigin(const RECT& r) { return RECT{0, 0, r.right - r.left, r.bottom - r.top}; }

void Include(RECT& r, POINT p) {
  r.left = std::min(r.left, p.x);
  r.top = std::min(r.top, p.y);
  r.right = std::max(r.right, p.x);
  r.bottom = std::max(r.bottom, p.y);
}

// The tracker colour until the frame's settings reach the shapes: red.
constexpr COLORREF kTrackerColor = RGB(255, 0, 0);

}  // namespace

// At 0 or more, AppendUndo acts as if memory ran out whenever the list already holds this many
// records; -1 turns that off.
int CVEditTool::failAppendAbove = -1;

CVEditTool::CVEditTool(CVEdit* owner) : owner_(owner) { ClearUndo(); }

CVEditTool::~CVEditTool() = default;

void CVEditTool::SetTracker(std::unique_ptr<CDrawFrame> tracker) { tracker_ = std::move(tracker); }

int CVEditTool::PageWidth() const {
  const img::CDib* dib = owner_ && owner_->view ? owner_->view->GetCurrentDib() : nullptr;
  return dib ? dib->GetWidth() : 0;
}

BOOL CVEditTool::PageMirror() const { return owner_ && owner_->view ? owner_->view->GetPageMirrorFlag() : FALSE; }

BOOL CVEditTool::OwnerMirror() const { return owner_ ? (owner_->mirrorState ? TRUE : FALSE) : FALSE; }

void CVEditTool::SetOwnerMirror(BOOL on) {
  if (owner_) owner_->mirrorState = on ? 1 : 0;
}

BOOL CVEditTool::MirrorDiffers() const { return owner_ && owner_->view && PageMirror() != OwnerMirror(); }

std::unique_ptr<img::CTile> CVEditTool::CreateTile() const {
  img::CDib* dib = owner_ && owner_->view ? owner_->view->GetCurrentDib() : nullptr;
  if (!dib) return nullptr;
  try {
    switch (dib->GetBitCount()) {
      case 1: return std::make_unique<img::CTileMono>();
      case 8: return std::make_unique<img::CTile8Bpp>();
      case 24: return std::make_unique<img::CTile24Bpp>();
      default: return nullptr;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void CVEditTool::Reset() {
  drawing_ = complete_ = moving_ = drawn_ = FALSE;
  bandHeld_ = false;
  lastFixed_ = -1;
  // The records stay in undo_, but with the position at -1 the next record cuts them all off
  // before it is added.
  undoPos_ = -1;
  storedMirror_ = FALSE;
  bound_ = boundTwin_ = prev_ = prevTwin_ = RECT{0, 0, 0, 0};
  points_.clear();
  tracker_.reset();
}

void CVEditTool::ClearUndo() {
  undo_.clear();
  undoPos_ = -1;
}

// The fields hold coordinates in the owner's mirror state; while the page is in the other state,
// the twin is the rectangle that matches it.
RECT CVEditTool::GetBoundRect() const { return MirrorDiffers() ? boundTwin_ : bound_; }

RECT CVEditTool::GetPrevRect() const { return MirrorDiffers() ? prevTwin_ : prev_; }

void CVEditTool::SetBoundRect(const RECT& rect) {
  bound_ = Normalized(rect);
  boundTwin_ = Twin(bound_, PageWidth());
}

void CVEditTool::SetBoundRect(POINT a, POINT b) { SetBoundRect(RECT{a.x, a.y, b.x, b.y}); }

void CVEditTool::SetPrevRect(POINT a, POINT b) {
  prev_ = Normalized(RECT{a.x, a.y, b.x, b.y});
  prevTwin_ = Twin(prev_, PageWidth());
}

void CVEditTool::UpdateMirroredRects() {
  const int width = PageWidth();
  boundTwin_ = Twin(bound_, width);
  prevTwin_ = Twin(prev_, width);
}

void CVEditTool::UpdateMirrorTwins() { UpdateMirroredRects(); }

void CVEditTool::ExtendBounds(POINT p) {
  Include(bound_, p);
  Include(prev_, p);
  UpdateMirroredRects();
}

void CVEditTool::GrowRects(POINT p, bool first) {
  if (first) {
    bound_ = prev_ = RECT{p.x, p.y, p.x, p.y};
    UpdateMirroredRects();
  } else {
    ExtendBounds(p);
  }
}

void CVEditTool::AddPoint(int x, int y, BOOL close) {
  const POINT p{x, y};
  points_.push_back(p);
  if (points_.size() == 1) {
    GrowRects(p, true);
    lastFixed_ = 0;
  } else {
    GrowRects(p, false);
  }
  // Closing repeats the first point, which the rectangles already include, so they need no growth:
  // A, B, C become A, B, C, A.
  if (close) {
    points_.push_back(points_.front());
    lastFixed_ = 0;
  }
}

// Loads a record's vertices, flipping each x across the page when the page's mirror flag differs
// from storedMirror_, and rebuilds bound_ from the resulting points. A record with no points
// leaves bound_ as it was.
void CVEditTool::SetPoints(const CVEditToolUndoData& record) {
  points_.clear();
  const bool flip = PageMirror() != storedMirror_;
  const int width = PageWidth();
  for (POINT p : record.points) {
    if (flip) p.x = width - p.x;
    points_.push_back(p);
    if (points_.size() == 1) {
      bound_ = RECT{p.x, p.y, p.x, p.y};
    } else {
      Include(bound_, p);
    }
  }
  boundTwin_ = Twin(bound_, width);
  prev_ = AtOrigin(GetPrevRect());
  prevTwin_ = Twin(prev_, width);
  if (owner_) {
    owner_->SetForegroundValue(record.foreValue);
    owner_->SetBackgroundValue(record.backValue);
  }
  if (tracker_) {
    tracker_->SetPointArray(points_, static_cast<int>(points_.size()));
    const RECT r = GetBoundRect();
    tracker_->SetRect(r.left, r.top, r.right, r.bottom);
  }
}

void CVEditTool::Mirror() {
  const int width = PageWidth();
  // The twins must be fresh before the swap, since they become the live rectangles and the old
  // live ones become the twins.
  UpdateMirroredRects();
  std::swap(bound_, boundTwin_);
  std::swap(prev_, prevTwin_);
  for (POINT& p : points_) p.x = width - p.x;
  start_.x = width - start_.x;
  current_.x = width - current_.x;
  if (tracker_) tracker_->Mirror();
}

int CVEditTool::HitTest(int x, int y, BOOL bodyOnly) {
  if (!tracker_) return hitCode_ = kHitNone;
  const CDrawFrame& t = *tracker_;
  if (bodyOnly) return hitCode_ = t.HitBody(x, y) ? kHitBody : kHitNone;
  // The first match wins, so corners go before edges, and the inner and body tests come last; a
  // point on both a corner and an edge counts as the corner.
  if (t.HitCorner0(x, y)) return hitCode_ = kHitCorner0;
  if (t.HitCorner1(x, y)) return hitCode_ = kHitCorner1;
  if (t.HitCorner2(x, y)) return hitCode_ = kHitCorner2;
  if (t.HitCorner3(x, y)) return hitCode_ = kHitCorner3;
  if (t.HitEdge0(x, y)) return hitCode_ = kHitTopEdge;
  if (t.HitEdge1(x, y)) return hitCode_ = kHitBottomEdge;
  if (t.HitEdge2(x, y)) return hitCode_ = kHitLeftEdge;
  if (t.HitEdge3(x, y)) return hitCode_ = kHitRightEdge;
  if (t.HitInner(x, y)) return hitCode_ = kHitInner;
  if (t.HitBody(x, y)) return hitCode_ = kHitBody;
  return hitCode_ = kHitNone;
}

int CVEditTool::BeginDrag(int x, int y) {
  if (hitCode_ == kHitBody || hitCode_ == kHitSegment) {
    if (owner_ && owner_->view) dragOrigin_ = owner_->view->ClientToImage(x, y);
    return hitCode_ = kDragMove;
  }
  // A drag code is the hit code plus 12, which is why GetCursorId pairs codes such as 4 and 16
  // under one cursor.
  if (hitCode_ >= kHitInner && hitCode_ <= kHitVertex) return hitCode_ += 12;
  return hitCode_ = kHitNone;
}

int CVEditTool::GetCursorId() const {
  if (!complete_ || hitCode_ < 1 || hitCode_ > 23) return kCursorNone;
  switch (hitCode_) {
    case 1: case 13: return kCursorMove;
    case 2: case 14: return kCursorInner;
    case 4: case 6: case 16: case 18: return kCursorSizeNESW;
    case 7: case 8: case 19: case 20: return kCursorSizeWE;
    case 9: case 10: case 21: case 22: return kCursorSizeNS;
    case 12: return kCursorSegment;
    // Codes 3, 5 and 11 and their drag partners 15, 17 and 23 end up here.
    default: return kCursorSizeNWSE;
  }
}

// Snaps the line from start to point to the nearest of eight directions, each owning a sector of
// 45 degrees. Near the axes one coordinate is taken from start; near a diagonal both steps are
// made equal. An angle that falls in no sector, such as one exactly on a border, returns the point
// unchanged. So does a drag straight to the left, whose angle lies just past 3.141592, but that
// point is level with start already.
POINT CVEditTool::SnapAngle(POINT point, POINT start) {
  const int dx = point.x - start.x;
  const int dy = point.y - start.y;
  const double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  if ((a > -0.392699 && a < 0.392699) || (a > 2.748893 && a < 3.141592) || (a > -3.141592 && a < -2.748893))
    return POINT{point.x, start.y};
  if ((a > 1.178097 && a < 1.963495) || (a > -1.963495 && a < -1.178097)) return POINT{start.x, point.y};
  struct Sector {
    double low, high, diagonal;
    int sx, sy;
  };
  static constexpr Sector kSectors[] = {{0.392699, 1.178097, 0.785398, 1, 1},
                                        {1.963495, 2.748893, 2.356194, -1, 1},
                                        {-1.178097, -0.392699, -0.785398, 1, -1},
                                        {-2.748893, -1.963495, -2.356194, -1, -1}};
  for (const Sector& s : kSectors) {
    if (a > s.low && a < s.high) {
      const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
      // Projects the drag onto the diagonal and divides by the root of two to get the step along
      // each axis. A drag of (10, 6) has length 11.66 and projects to 11.31, so n is 8 and the
      // result is start plus (8, 8).
      const int n = static_cast<int>(length * std::cos(a - s.diagonal) / 1.414213);
      return POINT{start.x + s.sx * n, start.y + s.sy * n};
    }
  }
  return point;
}

int CVEditTool::MmToPixels(double mm, int dpi) { return static_cast<int>(mm * dpi / 25.4); }

// Adds a record and makes it the current one. When memory runs out, the oldest record is dropped
// and the append tried again, with undoPos_ lowered to stay on the same record. If the current
// record itself is dropped, the history is cleared and the new record is lost.
void CVEditTool::AppendUndo(std::unique_ptr<CVEditToolUndoData> record) {
  for (;;) {
    try {
      if (failAppendAbove >= 0 && static_cast<int>(undo_.size()) >= failAppendAbove) throw std::bad_alloc();
      // A push_back that throws while growing leaves `record` unmoved, so the next round can still
      // use it.
      undo_.push_back(std::move(record));
      ++undoPos_;
      return;
    } catch (const std::bad_alloc&) {
      if (undo_.empty()) return;
      undo_.erase(undo_.begin());
      --undoPos_;
      if (undoPos_ < 0) {
        ClearUndo();
        return;
      }
    }
  }
}

void CVEditTool::RecordUndo() {
  // Drops the records that were undone, so a new change ends the chance to redo them: with three
  // records and position 0, only the first stays and the new one becomes index 1.
  if (undoPos_ + 1 < static_cast<int>(undo_.size())) undo_.resize(static_cast<size_t>(undoPos_ + 1));
  auto record = std::make_unique<CVEditToolUndoData>();
  record->points = points_;
  record->boundRect = bound_;
  record->mirrorState = OwnerMirror();
  if (owner_) {
    record->foreValue = owner_->foreValue;
    record->backValue = owner_->backValue;
  }
  AppendUndo(std::move(record));
}

// Stores just the two ends of the line, not the outline; a tool that records this way needs a
// RestoreUndo that rebuilds its vertices from them.
void CVEditTool::RecordArrowUndo() {
  if (undoPos_ + 1 < static_cast<int>(undo_.size())) undo_.resize(static_cast<size_t>(undoPos_ + 1));
  auto record = std::make_unique<CVEditToolUndoData>();
  record->startPoint = start_;
  record->currentPoint = current_;
  record->mirrorState = OwnerMirror();
  if (owner_) {
    record->foreValue = owner_->foreValue;
    record->backValue = owner_->backValue;
  }
  AppendUndo(std::move(record));
}

BOOL CVEditTool::Undo() {
  if (!CanUndo()) return FALSE;
  --undoPos_;
  // Stepping back past the first record leaves no shape, so the state flags go off and the result
  // is FALSE. The records stay, and Redo sets complete_ again.
  if (undoPos_ < 0) {
    drawing_ = complete_ = moving_ = FALSE;
    return FALSE;
  }
  RestoreUndo(*undo_[static_cast<size_t>(undoPos_)]);
  // RestoreUndo has set the owner's mirror state to the record's, so a difference here means the
  // coordinates must be flipped to suit the page.
  if (MirrorDiffers()) {
    Mirror();
    SetOwnerMirror(PageMirror());
  }
  return TRUE;
}

BOOL CVEditTool::Redo() {
  if (!CanRedo()) return FALSE;
  complete_ = TRUE;
  ++undoPos_;
  RestoreUndo(*undo_[static_cast<size_t>(undoPos_)]);
  if (MirrorDiffers()) {
    Mirror();
    SetOwnerMirror(PageMirror());
  }
  return TRUE;
}

void CVEditTool::RestoreUndo(const CVEditToolUndoData& record) {
  points_ = record.points;
  for (size_t i = 0; i < points_.size(); ++i) GrowRects(points_[i], i == 0);
  // For these two kinds the recorded rectangle replaces the one just grown from the points.
  if (owner_ && (owner_->editKind == 3 || owner_->editKind == 4)) {
    bound_ = record.boundRect;
    prev_ = AtOrigin(record.boundRect);
    UpdateMirroredRects();
  }
  SetOwnerMirror(record.mirrorState);
  if (owner_) {
    owner_->SetForegroundValue(record.foreValue);
    owner_->SetBackgroundValue(record.backValue);
  }
  if (tracker_) {
    tracker_->SetPointArray(points_, static_cast<int>(points_.size()));
    tracker_->SetRect(bound_.left, bound_.top, bound_.right, bound_.bottom);
  }
}

void CVEditTool::CreateDrawFrame() {
  tracker_.reset();
  auto frame = std::make_unique<CDrawFrame>(owner_ ? owner_->view : nullptr);
  frame->color = kTrackerColor;
  const RECT r = GetBoundRect();
  frame->SetRect(r.left, r.top, r.right, r.bottom);
  tracker_ = std::move(frame);
}

void CVEditTool::SetPenWidth(int width) {
  penWidth_ = width;
  if (tracker_) tracker_->SetPenWidth(width);
}

}  // namespace kelda

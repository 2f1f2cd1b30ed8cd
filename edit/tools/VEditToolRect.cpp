/*
 * Holds a rectangle as two corner points plus a bounding box, and turns them into outlines,
 * painted previews, pixel spans and edge distances. Dragging rewrites the points first and then
 * derives the boxes and the tracker from them in sorted order. Outlines are drawn from the points,
 * while spans and the painted preview read the bounding box, so the two must agree. The last part
 * is the shared step back, which takes a figure from drawn to adjustable, then to drawing, then to
 * reset.
 */
#include "edit/tools/VEditToolRect.h"

#include <algorithm>

#include "app/QUILLARNDoc.h"
#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/DrawFrame.h"
#include "edit/tools/ShapeFill.h"
#include "image/Dib.h"
#include "platform/raster/Pens.h"

namespace kelda {
namespace {

RECT Ordered(POINT a, POINT b) {
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// Stores the top left corner first whatever order the arguments have: (50, 40, 10, 20) becomes
// (10, 20) and (50, 40). With fewer than two points there is no rectangle to change and the call
// does nothing.
void CVEditToolRect::SetCorners(int x1, int y1, int x2, int y2) {
  std::vector<POINT> pts = GetPoints();
  if (pts.size() < 2) return;
  pts[0] = POINT{std::min(x1, x2), std::min(y1, y2)};
  pts[1] = POINT{std::max(x1, x2), std::max(y1, y2)};
  SetPoints(std::move(pts));
}

// The stored points may cross while a handle is dragged past the opposite side. They are kept that
// way so the same handle code goes on moving the same corner; only the boxes and the tracker get
// sorted values.
void CVEditToolRect::DragTo(unsigned, int x, int y) {
  std::vector<POINT> pts = GetPoints();
  if (pts.size() < 2) return;
  const POINT p = ToImage(x, y);
  POINT& a = pts[0];
  POINT& b = pts[1];
  switch (hitCode_) {
    case kDragMove: {
      const int dx = p.x - dragOrigin_.x, dy = p.y - dragOrigin_.y;
      a.x += dx, a.y += dy, b.x += dx, b.y += dy;
      // Moving the origin along makes the next call add only the new step; otherwise the whole
      // distance so far would be added again.
      dragOrigin_ = p;
      break;
    }
    case 15: a = p; break;
    // The two corners that are not stored are built from one coordinate of each point, so this
    // handle changes the y of the first and the x of the second.
    case 16: a.y = p.y, b.x = p.x; break;
    case 17: b = p; break;
    case 18: a.x = p.x, b.y = p.y; break;
    case 19: a.x = p.x; break;
    case 20: b.x = p.x; break;
    case 21: a.y = p.y; break;
    case 22: b.y = p.y; break;
    default: return;
  }
  const RECT r = Ordered(a, b);
  SetPoints(std::move(pts));
  SetBoundRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
  SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
  if (tracker_) tracker_->SetRect(r.left, r.top, r.right, r.bottom);
}

// Keeps the first corner as the anchor and puts the second at the cursor, only while drawing and
// with a zero keyFlag.
void CVEditToolRect::SyncWithCursor(int keyFlag, int) {
  if (!IsDrawing() || keyFlag != 0 || !owner_ || !owner_->view) return;
  std::vector<POINT> pts = GetPoints();
  if (pts.size() < 2) return;
  pts[1] = shapefill::CursorImagePoint(*owner_->view);
  SetPoints(std::move(pts));
}

int CVEditToolRect::GetDefaultCursorId() const {
  const int id = IsComplete() ? GetCursorId() : kCursorNone;
  return id == kCursorNone ? 4016 : id;
}

// Replaces only the bounding box, which moves the spans and the painted preview; the corner points
// are not touched here. A null outer changes nothing.
void CVEditToolRect::MakeRelative(const RECT* outer, const RECT*, const std::vector<POINT>*, void*) {
  if (outer) SetBoundRect(*outer);
}

// Returns one start and end pair, with the end exclusive, or null when the row or range leaves the
// page or misses the box. For a box from 10 to 50 and a range from 0 to 30 the result is 10, 30.
std::unique_ptr<std::vector<int>> CVEditToolRect::GetSpans(int row, int left, int right) {
  const img::CDib* page = owner_ && owner_->view ? owner_->view->GetCurrentDib() : nullptr;
  if (!page || row < 0 || row >= page->GetHeight() || right - left <= 0 || left < 0 || right > page->GetWidth())
    return nullptr;
  const RECT b = GetBoundRect();
  if (row < b.top || row >= b.bottom) return nullptr;
  const int x0 = std::max<int>(left, b.left), x1 = std::min<int>(right, b.right);
  if (x0 >= x1) return nullptr;
  auto spans = std::make_unique<std::vector<int>>();
  spans->reserve(10);
  spans->push_back(x0);
  spans->push_back(x1);
  return spans;
}

// Must run before IsNearOutline, which reads the edges and squared tolerance stored here. Without
// a rect the edges come from the previous rectangle.
BOOL CVEditToolRect::PrepareDistanceTest(int tolerance, const RECT* rect, const std::vector<POINT>*) {
  squaredTolerance_ = static_cast<double>(tolerance) * tolerance;
  const RECT r = rect ? *rect : GetPrevRect();
  left_ = std::min(r.left, r.right), right_ = std::max(r.left, r.right);
  top_ = std::min(r.top, r.bottom), bottom_ = std::max(r.top, r.bottom);
  return TRUE;
}

BOOL CVEditToolRect::IsNearOutline(int x, int y, double* d2) const {
  auto sq = [](double v) { return v * v; };
  // Right and bottom are exclusive, hence the extra 1: with right_ at 50, x = 49 lies on the edge
  // and x = 47 gives 4. The distances are to the edge lines, not to segments that end at the
  // corners.
  const double d = std::min({sq(right_ - x - 1.0), sq(x - static_cast<double>(left_)),
                             sq(y - static_cast<double>(top_)), sq(bottom_ - y - 1.0)});
  // The test is strict, so a tolerance of 2 accepts a squared distance of 1 but not 4. On FALSE,
  // d2 is left unwritten.
  if (!(d < squaredTolerance_)) return FALSE;
  if (d2) *d2 = d;
  return TRUE;
}

void CVEditToolRect::DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                                      BOOL withTracker) {
  if (!dc || !owner_ || !owner_->view) return;
  if (IsComplete() && withTracker && tracker_) {
    tracker_->Draw(dc, imageArea, zoom, 0, FALSE);
    return;
  }
  const std::vector<POINT>& pts = GetPoints();
  if (pts.size() < 2) return;
  CQUILLARNView& view = *owner_->view;
  POINT a = pts[0], b = pts[1];
  const bool finishedPlaced = placed && IsDrawn();
  if (finishedPlaced && MirrorDiffers()) {
    // Mirroring swaps left and right: on a page 100 wide, 10 and 30 become 90 and 70. Ordered
    // below sorts them again.
    a.x = PageWidth() - a.x;
    b.x = PageWidth() - b.x;
  }
  const shapefill::Place place = shapefill::PlaceOf(view, imageArea, zoom);
  RECT r = shapefill::ToClient(view, Ordered(a, b), place);
  RECT clip = place.clip;
  if (finishedPlaced) {
    const img::CDib* page = view.GetCurrentDib();
    if (page) clip = shapefill::Intersect(clip, shapefill::ToClient(view, RECT{0, 0, page->GetWidth(), page->GetHeight()}, place));
  }
  const int oldRop = plat::SetROP2(dc, GetOutlineRop(TRUE));
  owner_->UpdateDrawColors(TRUE);
  plat::UniquePen pen(plat::CreatePen(plat::PS_INSIDEFRAME, 1, owner_->foreColor));
  {
    plat::CSelectObject<plat::HPEN> hold(dc, pen.get());
    view.DrawRectClipped(dc, &r, &clip, FALSE);
  }
  if (oldRop) plat::SetROP2(dc, oldRop);
}

void CVEditToolRect::RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int, BOOL, BOOL feedback) {
  if (!dc || !owner_ || !owner_->view || !(owner_->capabilities & 0x200)) return;
  CQUILLARNView& view = *owner_->view;
  const img::CDib* page = view.GetCurrentDib();
  if (!page) return;
  const shapefill::Place place = shapefill::PlaceOf(view, imageArea, zoom);
  RECT bound = GetBoundRect();
  CQUILLARNView::NormalizeRect(bound);
  const RECT visible = shapefill::Intersect(shapefill::Intersect(bound, RECT{0, 0, page->GetWidth(), page->GetHeight()}),
                                            place.area);
  if (shapefill::IsEmpty(visible)) return;
  const RECT v = shapefill::ToClient(view, visible, place);
  RECT b = shapefill::ToClient(view, bound, place);
  const bool xorMode = GetOutlineRop(feedback) == plat::R2_NOTXORPEN;
  const bool negativeDiffers = (view.GetPageNegativeFlag() ? 1 : 0) != (owner_->negativeState ? 1 : 0);
  // The full box measured from the corner of its visible part, so gradient and frame follow the
  // real edges, not the clipped ones. A box starting at -20 with its visible part at 0 gives left
  // = -20.
  const RECT relative{b.left - v.left, b.top - v.top, b.right - v.left, b.bottom - v.top};
  if (owner_->IsGradient() && owner_->IsTransparent() && owner_->fillMode != 1 && !xorMode) {
    if (GetPenWidth() == 0 && owner_->gradientWidth == 0) return;
    shapefill::PaintPixels(*this, dc, v, nullptr, shapefill::Look::kGradient, place.zoom, &relative, nullptr);
    return;
  }
  // Without a usable frame the area is filled evenly. The XOR mode also comes here, skipping
  // gradient, transparency and frame, because it needs the raster operation set on the dc.
  if (!owner_->HasFrame() || GetPenWidth() < 1 || xorMode) {
    if (owner_->IsTransparent() && !xorMode) {
      owner_->UpdateDrawColors(feedback);
      CompositeArea(dc, nullptr, v.left, v.top, v.right, v.bottom, owner_->fillMode, negativeDiffers);
      return;
    }
    const int oldRop = plat::SetROP2(dc, GetOutlineRop(feedback));
    owner_->UpdateDrawColors(feedback);
    plat::UniquePen pen(plat::CreatePen(plat::PS_SOLID, 1, owner_->foreColor));
    plat::UniqueBrush brush(plat::CreateSolidBrush(owner_->foreColor));
    {
      plat::CSelectObject<plat::HPEN> holdPen(dc, pen.get());
      plat::CSelectObject<plat::HBRUSH> holdBrush(dc, brush.get());
      view.DrawRectClipped(dc, &b, &v, TRUE);
    }
    if (oldRop) plat::SetROP2(dc, oldRop);
    return;
  }
  shapefill::PaintPixels(*this, dc, v, nullptr, shapefill::Look::kFrame, place.zoom, &relative, nullptr);
}

// The step back of every box figure.
int CVEditTool::StepBackBox() {
  // Returns 1 when a step was undone and -1 when there is none to undo here, or when an unfinished
  // figure was reset while the owner is committed. A drawn figure only becomes adjustable again
  // and keeps its points.
  if (IsDrawn()) {
    SetDrawn(FALSE);
    SetDrawing(FALSE);
    SetComplete(TRUE);
    SetMoving(FALSE);
    if (owner_) {
      owner_->UpdateDrawColors(TRUE);
      if (tracker_) tracker_->color = owner_->foreColor;
    }
    return 1;
  }
  ClearUndo();
  plat::HDC dc = ViewDC();
  // Runs before the state and points change; the same call at the end runs with the new ones.
  if (owner_) owner_->DrawPreview(0, dc, nullptr, FALSE);
  if (!IsComplete()) {
    if (!IsDrawing()) return -1;
    Reset();
    ConfineCursor(FALSE);
    return owner_ && owner_->committed ? -1 : 1;
  }
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  if (view && view->IsCreated()) {
    const RECT r = GetBoundRect();
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    view->ImageToClientRect(&a, &b);
    // Widens the repainted area by 10 client pixels per side, so 100 to 200 becomes 90 to 210. The
    // repaint is requested while the tracker still exists.
    const RECT client{a.x - 10, a.y - 10, b.x + 10, b.y + 10};
    view->InvalidateRect(&client, true);
    view->UpdateWindow();
  }
  SetComplete(FALSE);
  SetMoving(FALSE);
  SetDrawn(FALSE);
  SetDrawing(TRUE);
  tracker_.reset();
  if (view) {
    CQUILLARNDoc* doc = view->GetDocument();
    // The modified flag is cleared only if no page has been edited, so real edits stay marked.
    if (doc && !doc->IsAnyPageEdited() && doc->IsModified()) doc->SetModifiedFlag(FALSE);
    std::vector<POINT> pts = GetPoints();
    if (pts.size() >= 2) {
      // The free corner jumps to the cursor, so drawing resumes from the first corner.
      pts[1] = shapefill::CursorImagePoint(*view);
      SetPoints(std::move(pts));
    }
  }
  if (owner_) owner_->DrawPreview(0, dc, nullptr, FALSE);
  ConfineCursor(TRUE);
  return 1;
}

}  // namespace kelda

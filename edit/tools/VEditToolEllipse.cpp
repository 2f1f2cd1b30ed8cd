/*
 * Draws, drags, restores and measures an ellipse or circle. While it is drawn freely, its two
 * points are the centre and a corner, and MakeNormalizedRect turns them into the box; the circle
 * class changes just that step and the corner handling. The resulting box is kept in prev_, from
 * which the spans, the distance test and the filled drawing work. A placed figure is different:
 * its points are box corners and prev_ is counted from the corner of a carrier rectangle until
 * SetImageRect shifts it. PrepareDistanceTest must run before IsNearOutline, which reads the sizes
 * and tolerance it stores.
 */
#include "edit/tools/VEditToolEllipse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

RECT Moved(const RECT& r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

// Reflects the corner through the centre to get the opposite one: centre (10, 10) and corner (15,
// 13) give the box (5, 7, 15, 13).
void CVEditToolEllipse::MakeNormalizedRect(RECT* out, POINT centre, POINT corner) const {
  if (out) *out = Ordered(POINT{2 * centre.x - corner.x, 2 * centre.y - corner.y}, corner);
}

// The larger of the two offsets becomes the radius, so the box is square: centre (10, 10) and
// corner (15, 13) give (5, 5, 15, 15). Ordered takes care of negative offsets.
void CVEditToolCircle::MakeNormalizedRect(RECT* out, POINT centre, POINT corner) const {
  if (!out) return;
  const int dx = corner.x - centre.x, dy = corner.y - centre.y;
  if (std::abs(dy) < std::abs(dx))
    *out = Ordered(POINT{2 * centre.x - corner.x, centre.y - dx}, POINT{corner.x, centre.y + dx});
  else
    *out = Ordered(POINT{centre.x - dy, 2 * centre.y - corner.y}, POINT{centre.x + dy, corner.y});
}

// Modes 15 to 18 move both coordinates, 19 and 20 just x, 21 and 22 just y; other modes change
// nothing. The centre stays put, so the figure grows or shrinks on both sides at once.
void CVEditToolEllipse::ResizeCorner(int mode, POINT p, POINT& corner) const {
  if (mode >= 15 && mode <= 18) corner = p;
  else if (mode == 19 || mode == 20) corner.x = p.x;
  else if (mode == 21 || mode == 22) corner.y = p.y;
}

// Side handles take the whole pointer position too, because the radius comes from whichever offset
// is larger.
void CVEditToolCircle::ResizeCorner(int mode, POINT p, POINT& corner) const {
  if (mode >= 15 && mode <= 22) corner = p;
}

void CVEditToolEllipse::DragTo(unsigned, int x, int y) {
  std::vector<POINT> pts = GetPoints();
  if (pts.size() < 2) return;
  const POINT p = ToImage(x, y);
  if (hitCode_ == kDragMove) {
    const int dx = p.x - dragOrigin_.x, dy = p.y - dragOrigin_.y;
    for (POINT& q : pts) q = POINT{q.x + dx, q.y + dy};
    // The origin follows the pointer, so the next call adds just the new movement; otherwise
    // earlier steps would be added again.
    dragOrigin_ = p;
  } else {
    ResizeCorner(hitCode_, p, pts[1]);
  }
  // Bounds, previous rectangle and tracker all get the same box, so that drawing, hit testing and
  // frame stay together.
  RECT box;
  MakeNormalizedRect(&box, pts[0], pts[1]);
  SetPoints(std::move(pts));
  SetBoundRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
  SetPrevRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
  if (tracker_) tracker_->SetRect(box.left, box.top, box.right, box.bottom);
}

void CVEditToolEllipse::SyncWithCursor(int keyFlag, int) {
  if (!IsDrawing() || keyFlag != 0 || !owner_ || !owner_->view) return;
  std::vector<POINT> pts = GetPoints();
  if (pts.size() < 2) return;
  // The corner follows the cursor; the centre in pts[0] is kept.
  pts[1] = shapefill::CursorImagePoint(*owner_->view);
  SetPoints(std::move(pts));
}

int CVEditToolEllipse::GetDefaultCursorId() const {
  const int id = IsComplete() ? GetCursorId() : kCursorNone;
  return id == kCursorNone ? FigureCursorId() : id;
}

void CVEditToolEllipse::CopyShapeTo(void*, void*, CVEdit* other) {
  if (!other || !other->shape) return;
  const RECT r = prev_;
  other->shape->SetPrevRect(POINT{r.left, r.top}, POINT{r.right, r.bottom});
}

// Recounts the figure from the outer rectangle's corner: outer (100, 50, 200, 150) and inner (120,
// 60, 160, 90) give bounds (0, 0, 100, 100) and a figure at (20, 10, 60, 40). The points become
// the figure's box corners, not centre and corner.
void CVEditToolEllipse::MakeRelative(const RECT* outer, const RECT* inner, const std::vector<POINT>*, void*) {
  if (!outer || !inner) return;
  SetBoundRect(RECT{0, 0, outer->right - outer->left, outer->bottom - outer->top});
  RECT r = Moved(*inner, -outer->left, -outer->top);
  CQUILLARNView::NormalizeRect(r);
  prev_ = r;
  SetPoints(std::vector<POINT>{POINT{r.left, r.top}, POINT{r.right, r.bottom}});
  const int width = PageWidth();
  // The same figure on the mirrored page. Mirroring swaps left and right, hence the normalizing.
  RECT twin{width - inner->left, inner->top, width - inner->right, inner->bottom};
  CQUILLARNView::NormalizeRect(twin);
  // The mirrored outer rectangle starts at width - outer->right, which is subtracted here. On a
  // page 500 wide the rectangles above give a twin from 340 to 380, shifted by -300 to 40 to 80.
  prevTwin_ = Moved(twin, outer->right - width, -outer->top);
}

// Shifts bounds, figure and points by the same offset, which turns relative coordinates into image
// ones. Calling it twice shifts twice. The result is the number of points.
int CVEditToolEllipse::SetImageRect(int x, int y, SIZE) {
  SetBoundRect(Moved(GetBoundRect(), x, y));
  const RECT prev = Moved(GetPrevRect(), x, y);
  SetPrevRect(POINT{prev.left, prev.top}, POINT{prev.right, prev.bottom});
  std::vector<POINT> pts = GetPoints();
  for (POINT& p : pts) p = POINT{p.x + x, p.y + y};
  const int count = static_cast<int>(pts.size());
  SetPoints(std::move(pts));
  return count;
}

void CVEditToolEllipse::RestoreUndo(const CVEditToolUndoData& record) {
  // A record with fewer than two points leaves the shape, the mirror flag and the colours as they
  // are.
  if (record.points.size() < 2) return;
  const POINT a = record.points[0], b = record.points[1];
  SetPoints(std::vector<POINT>{a, b});
  RECT box;
  // For these two edit kinds the points are opposite box corners; reading them as centre and
  // corner would double the figure's size.
  if (owner_ && (owner_->editKind == 3 || owner_->editKind == 4))
    box = Ordered(a, b);
  else
    MakeNormalizedRect(&box, a, b);
  CQUILLARNView::NormalizeRect(box);
  SetBoundRect(box);
  SetPrevRect(POINT{box.left, box.top}, POINT{box.right, box.bottom});
  SetOwnerMirror(record.mirrorState);
  if (owner_) {
    owner_->SetForegroundValue(record.foreValue);
    owner_->SetBackgroundValue(record.backValue);
  }
  if (tracker_) tracker_->SetRect(box.left, box.top, box.right, box.bottom);
}

BOOL CVEditToolEllipse::PrepareDistanceTest(int tolerance, const RECT* rect, const std::vector<POINT>*) {
  // The cast comes before the product, so a large tolerance cannot overflow an int.
  squaredTolerance_ = static_cast<double>(tolerance) * tolerance;
  const RECT r = rect ? *rect : GetPrevRect();
  // Halves are whole numbers: a width of 11 gives 5, and the centre lies 5 right of the left edge.
  halfWidth_ = (r.right - r.left) / 2;
  halfHeight_ = (r.bottom - r.top) / 2;
  centreX_ = r.left + halfWidth_;
  centreY_ = r.top + halfHeight_;
  return TRUE;
}

BOOL CVEditToolEllipse::IsNearOutline(int x, int y, double* d2) const {
  // Columns right of the centre count one further out: with the centre at 50, x = 53 gives 4 while
  // x = 47 gives -3.
  const int ix = x - centreX_ + (x - centreX_ > 0 ? 1 : 0), iy = y - centreY_;
  if (halfWidth_ > 0 && halfHeight_ > 0) {
    // Far inside or far outside the band (by more than a pixel): no need of the exact distance.
    const double fa = halfWidth_, fb = halfHeight_;
    const double q = ix * static_cast<double>(ix) / (fa * fa) + iy * static_cast<double>(iy) / (fb * fb);
    // The tolerance plus one pixel as a share of the shorter half axis. Half axes 20 and 10 with
    // tolerance 1 give 0.2, so q below 0.64 or above 1.44 is turned away, q being 1 on the outline
    // itself.
    const double band = (std::sqrt(squaredTolerance_) + 1) / std::min(fa, fb);
    if (band < 1 && q < (1 - band) * (1 - band)) return FALSE;
    if (q > (1 + band) * (1 + band)) return FALSE;
  }
  const long double dx = ix, dy = iy;
  const long double a = halfWidth_, b = halfHeight_;
  // The longer axis is shrunk to the shorter one, and d is the distance from the resulting circle,
  // positive inside. For half axes 20 and 10 the point (20, 0) becomes (10, 0), so d = 0. With
  // halves that are not negative the divisor is the longer one and cannot be zero after the first
  // test.
  long double d;
  if (a == 0 && b == 0)
    d = -std::sqrt(dx * dx + dy * dy);  // a point box: every pixel lies outside by its distance
  else if (b <= a)
    d = b - std::sqrt(dy * dy + dx * dx * b * b / (a * a));
  else
    d = a - std::sqrt(dx * dx + dy * dy * a * a / (b * b));
  const double squared = static_cast<double>(d * d);
  // The comparison is strict, so tolerance 0 matches nothing, and d2 is written just for a match.
  if (!(squared < squaredTolerance_)) return FALSE;
  if (d2) *d2 = squared;
  return TRUE;
}

// Answers one start and end pair, end exclusive, for the part of the row inside the figure and
// between left and right; null when there is none or the request leaves the page.
std::unique_ptr<std::vector<int>> CVEditToolEllipse::GetSpans(int row, int left, int right) {
  const img::CDib* page = owner_ && owner_->view ? owner_->view->GetCurrentDib() : nullptr;
  if (!page || row < 0 || row >= page->GetHeight() || right - left < 1 || left < 0 || right > page->GetWidth())
    return nullptr;
  RECT box = GetPrevRect();
  CQUILLARNView::NormalizeRect(box);
  if (row < box.top || row >= box.bottom || right <= box.left || left >= box.right) return nullptr;
  const int hw = (box.right - box.left) / 2, hh = (box.bottom - box.top) / 2;
  int h;
  if (hh == 0) {
    // A box one pixel high: its one row is the widest.
    h = hw;
  } else {
    // Distance of the row from the centre, from which the ellipse equation gives the half width. A
    // box (0, 0, 20, 8) at row 2 has f = -2 and h = sqrt(0.75 * 100), cut to 8, so the span is 2
    // to 18.
    const double f = row - box.top - hh;
    h = static_cast<int>(std::sqrt(std::max(0.0, (1.0 - f * f / (static_cast<double>(hh) * hh)) *
                                                      (static_cast<double>(hw) * hw))));
  }
  auto spans = std::make_unique<std::vector<int>>();
  spans->reserve(10);
  // At the very top of the box the half width is 0; the centre pixel stands in so that the row is
  // not empty.
  if (h == 0)
    *spans = {box.left + hw, box.left + hw + 1};
  else
    *spans = {box.left + hw - h, box.left + hw + h};
  ClipSpans(*spans, left, right);
  if (spans->empty()) return nullptr;
  return spans;
}

void CVEditToolEllipse::DrawShapeOutline(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL placed,
                                         BOOL withTracker) {
  if (!dc || !owner_ || !owner_->view) return;
  if (IsComplete() && withTracker && tracker_) tracker_->Draw(dc, imageArea, zoom, 0, FALSE);
  const std::vector<POINT>& pts = GetPoints();
  if (pts.size() < 2) return;
  CQUILLARNView& view = *owner_->view;
  const shapefill::Place place = shapefill::PlaceOf(view, imageArea, zoom);
  RECT clip = place.clip;
  const int oldRop = plat::SetROP2(dc, GetOutlineRop(TRUE));
  owner_->UpdateDrawColors(TRUE);
  plat::UniquePen pen(plat::CreatePen(plat::PS_INSIDEFRAME, 1, owner_->foreColor));
  {
    // The inner block ends this selection before the pen is destroyed, so dc is never left holding
    // a deleted pen.
    plat::CSelectObject<plat::HPEN> hold(dc, pen.get());
    if (!placed) {
      RECT box;
      MakeNormalizedRect(&box, pts[0], pts[1]);
      view.DrawEllipseClipped(dc, shapefill::ToClient(view, box, place), &clip, FALSE);
    } else {
      // Once drawn the carrier is the bounds; before that it is the rectangle spanned by the two
      // points, and prev_ is shifted to its corner.
      const RECT carrier = IsDrawn() ? GetBoundRect() : Ordered(pts[0], pts[1]);
      const RECT prev = GetPrevRect();
      const RECT figure = Moved(prev, carrier.left, carrier.top);
      RECT c = shapefill::ToClient(view, carrier, place);
      const RECT meet = shapefill::Intersect(c, clip);
      if (!shapefill::IsEmpty(meet)) {
        clip = meet;
        // The carrier's frame shows just while it is being pulled out; afterwards the ellipse
        // alone is drawn, clipped to the page.
        if (IsDrawing()) view.DrawRectClipped(dc, &c, &clip, FALSE);
        const img::CDib* page = view.GetCurrentDib();
        if (IsDrawn() && page)
          clip = shapefill::Intersect(clip, shapefill::ToClient(view, RECT{0, 0, page->GetWidth(), page->GetHeight()}, place));
        view.DrawEllipseClipped(dc, shapefill::ToClient(view, figure, place), &clip, FALSE);
      }
    }
  }
  // SetROP2 answers 0 on failure, in which case there is no earlier mode to put back.
  if (oldRop) plat::SetROP2(dc, oldRop);
}

void CVEditToolEllipse::RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int, BOOL,
                                    BOOL feedback) {
  if (!dc || !owner_ || !owner_->view || !(owner_->capabilities & 0x200)) return;
  CQUILLARNView& view = *owner_->view;
  const img::CDib* page = view.GetCurrentDib();
  if (!page) return;
  RECT f = GetPrevRect();
  CQUILLARNView::NormalizeRect(f);
  RECT bound = GetBoundRect();
  CQUILLARNView::NormalizeRect(bound);
  const shapefill::Place place = shapefill::PlaceOf(view, imageArea, zoom);
  RECT area = place.area;
  // A reversible drawing keeps the parts beyond the page; a committed one is cut to it.
  if (GetOutlineRop(feedback) != plat::R2_NOTXORPEN)
    area = shapefill::Intersect(area, RECT{0, 0, page->GetWidth(), page->GetHeight()});
  bound = shapefill::Intersect(bound, area);
  if (shapefill::IsEmpty(bound)) return;
  const RECT b = shapefill::ToClient(view, bound, place);
  const RECT fc = shapefill::ToClient(view, f, place);
  // The figure is counted from the corner of the clipped bounds, so it may have negative
  // coordinates when its left or top part is cut away.
  const RECT relative = Moved(fc, -b.left, -b.top);
  shapefill::Figure figure;
  figure.rect = &relative;
  // The offset is the target's corner in the client coordinates of fc; subtracting it lets the
  // same fill draw onto a smaller surface.
  figure.fill = [&view, fc](plat::HDC target, POINT offset, const RECT& clip) {
    view.DrawEllipseClipped(target, Moved(fc, -offset.x, -offset.y), &clip, TRUE);
  };
  shapefill::RenderFilled(*this, dc, b, place.zoom, feedback, figure);
}

}  // namespace kelda

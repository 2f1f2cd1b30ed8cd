/*
 * Collects mouse positions into a stroke and paints the newest segment straight onto the view. The
 * mouse handlers store the point, grow the bounds and then call RenderShape, in that order,
 * because PlaceOf cuts the drawing to the bounds. Render works out the place and selects the ink,
 * RenderSegments walks the points, and DrawSegment either sweeps the pen square directly or builds
 * a 1-bit picture that ComposeSegment mixes into the surface. For translucent blends a stroke
 * mask, rebuilt for every drawing, keeps overlapping segments from being blended twice. While a
 * stroke runs, lastFixed_ is the index of its newest segment.
 */
#include "edit/tools/VEditToolBrush.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/DrawFrame.h"
#include "image/Dib.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"

namespace kelda {
namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;

// Rectangles that do not meet give an inverted result, so callers test it with Empty before using
// it.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// One pixel of margin on every side, for the overlap test between segments in RenderSegments.
RECT Grown(const RECT& r) { return RECT{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}; }

int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

int Clamp(int v) { return std::clamp(v, 0, 255); }

// The blends of a translucent stroke on one channel.
int Blend(int p, int c, double amount) { return Clamp(p - static_cast<int>((p - c) * amount)); }

// Takes away more of p the darker c is: with c = 255 nothing changes, while p = 200, c = 0, amount
// 0.5 gives 100.
int Darken(int p, int c, double amount) {
  return Clamp(p - static_cast<int>((1.0 - c / 255.0) * (p * amount)));
}

}  // namespace

CVEditToolBrush::~CVEditToolBrush() = default;

// An even width has no middle pixel, so the extra one falls to the right and below: width 4 at x =
// 10 covers 9 to 12, width 5 covers 8 to 12. Widths below 2 cover the point's own pixel.
RECT CVEditToolBrush::PenSquare(POINT p, int width) {
  if (width < 2) return RECT{p.x, p.y, p.x + 1, p.y + 1};
  const int h = (width - 1) / 2;
  return RECT{p.x - h, p.y - h, p.x - h + width, p.y - h + width};
}

void CVEditToolBrush::GetPenRect(RECT* out, POINT point, int width) const {
  if (out) *out = PenSquare(point, width);
}

POINT CVEditToolBrush::GetPoint(int index) const {
  const std::vector<POINT>& pts = GetPoints();
  return index >= 0 && index < static_cast<int>(pts.size()) ? pts[static_cast<size_t>(index)] : POINT{0, 0};
}

// ---- the stroke protocol ----

BOOL CVEditToolBrush::OnLButtonDown(unsigned, int x, int y) {
  // A second press during a stroke is ignored, so it cannot wipe the points gathered so far.
  if (IsMoving()) return FALSE;
  const POINT p = ToImage(x, y);
  // The point is stored twice so that a first segment of zero length exists: Render needs two
  // points, and a plain click then leaves one pen square.
  PointsRef() = {p, p};
  lastFixed_ = 0;
  SetMoving(TRUE);
  SetDrawn(FALSE);
  TakePageFlags();
  UpdateOwnerColors(TRUE);
  // The width is read at the press and kept for the stroke, so the bounds and the painted squares
  // agree.
  if (owner_ && owner_->view) penWidth_ = owner_->view->GetLineWidth();
  SetBoundRect(PenSquare(p, penWidth_));
  ConfineCursor(TRUE);
  RenderShape(ViewDC(), nullptr, nullptr, 0, TRUE, FALSE);
  return FALSE;
}

void CVEditToolBrush::AppendStrokePoint(POINT p) {
  PointsRef().push_back(p);
  SetBoundRect(Union(GetBoundRect(), PenSquare(p, penWidth_)));
}

BOOL CVEditToolBrush::OnMouseMove(unsigned, int x, int y) {
  if (!IsMoving()) return FALSE;
  AppendStrokePoint(ToImage(x, y));
  // Keeps the index at the point count minus two: the press leaves two points and index 0, the
  // first move three points and index 1.
  ++lastFixed_;
  RenderShape(ViewDC(), nullptr, nullptr, lastFixed_, TRUE, FALSE);
  return FALSE;
}

BOOL CVEditToolBrush::OnLButtonUp(unsigned, int x, int y) {
  if (!IsMoving()) return FALSE;
  AppendStrokePoint(ToImage(x, y));
  const img::CDib* dib = owner_ && owner_->view ? owner_->view->GetCurrentDib() : nullptr;
  // Without an image this rectangle is empty, so the stroke counts as outside and is dropped
  // below.
  const RECT image = dib ? RECT{0, 0, dib->GetWidth(), dib->GetHeight()} : RECT{0, 0, 0, 0};
  const RECT on = Intersect(GetBoundRect(), image);
  // Done before the branch so that the cursor is released whether the stroke stays or is dropped.
  ConfineCursor(FALSE);
  if (!Empty(on)) {
    // From here on the bounds hold just the part on the image, no longer the full extent of the
    // pen squares.
    SetBoundRect(on);
    RenderShape(ViewDC(), nullptr, nullptr, static_cast<int>(GetPoints().size()) - 2, TRUE, FALSE);
    SetMoving(FALSE);
    lastFixed_ = 0;
    SetDrawn(TRUE);
    return TRUE;
  }
  PointsRef().clear();
  SetDrawn(FALSE);
  SetMoving(FALSE);
  return FALSE;
}

void CVEditToolBrush::SyncWithCursor(int keyFlag, int) {
  if (!IsMoving() || keyFlag != 0) return;
  PointsRef().push_back(CursorImagePoint());
  // The index moves with the added point, so it still names the last segment.
  ++lastFixed_;
}

// ---- drawing ----

BOOL CVEditToolBrush::PlaceOf(const RECT* imageArea, const double* zoom, BOOL feedback, Place* place) const {
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  if (!view) return FALSE;
  const RECT client = view->GetClientRect();
  // Both the area and the zoom must be given to draw somewhere other than the view's own window;
  // with one missing, the view's zoom and scroll position are used.
  if (imageArea && zoom) {
    place->zoom = *zoom;
    POINT o{imageArea->left, imageArea->top};
    view->ImageToZoomed(&o, 1, zoom);
    place->origin = o;
    place->area = *imageArea;
  } else {
    place->zoom = view->GetZoom();
    place->origin = view->GetScrollOrigin();
    const POINT a = view->ClientToImage(client.left, client.top);
    const POINT b = view->ClientToImage(client.right, client.bottom);
    // The far corner maps to the image pixel under it, so one is added to make right and bottom
    // exclusive and still include that pixel.
    place->area = RECT{a.x, a.y, b.x + 1, b.y + 1};
  }
  // A committed drawing is cut to the image and to the stroke's bounds; a reversible one may reach
  // past both.
  if (GetOutlineRop(feedback) != plat::R2_NOTXORPEN) {
    const img::CDib* dib = view->GetCurrentDib();
    const RECT image = dib ? RECT{0, 0, dib->GetWidth(), dib->GetHeight()} : RECT{0, 0, 0, 0};
    place->area = Intersect(Intersect(place->area, image), GetBoundRect());
    if (Empty(place->area)) return FALSE;
  }
  POINT a{place->area.left, place->area.top};
  POINT b{place->area.right, place->area.bottom};
  view->ImageToClientRect(&a, &b, &place->origin, &place->zoom);
  place->clientClip = RECT{a.x, a.y, b.x, b.y};
  // The window limits the clip only when drawing on the view itself; a given area may be larger
  // than the window.
  if (!(imageArea && zoom)) place->clientClip = Intersect(place->clientClip, client);
  return !Empty(place->clientClip);
}

POINT CVEditToolBrush::MirroredPoint(POINT p) const {
  if (MirrorDiffers()) p.x = PageWidth() - p.x;
  return p;
}

// Maps both corners instead of scaling the width, so the square's edges fall where the view puts
// those image coordinates. It uses owner_->view unchecked; the callers have tested it before.
RECT CVEditToolBrush::ClientSquare(POINT p, POINT origin, double zoom) const {
  const RECT s = PenSquare(p, penWidth_);
  POINT a{s.left, s.top};
  POINT b{s.right, s.bottom};
  owner_->view->ImageToClientRect(&a, &b, &origin, &zoom);
  return RECT{a.x, a.y, b.x, b.y};
}

void CVEditToolBrush::Render(plat::HDC dc, const RECT* imageArea, const double* zoom, BOOL feedback,
                             const std::function<void(const Place&)>& segments) {
  if (!dc || !owner_ || GetPoints().size() < 2) return;
  Place place;
  if (!PlaceOf(imageArea, zoom, feedback, &place)) return;
  // The colours must be fresh before the ink is made, since it takes owner_->foreColor as it
  // stands then.
  UpdateOwnerColors(feedback);
  CDrawFrame::Ink ink(dc, owner_->foreColor, GetOutlineRop(feedback));
  segments(place);
}

void CVEditToolBrush::RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int lastIndex, BOOL,
                                  BOOL feedback) {
  Render(dc, imageArea, zoom, feedback, [&](const Place& place) { RenderSegments(dc, place, lastIndex, feedback); });
}

void CVEditToolBrush::RenderSegments(plat::HDC dc, const Place& place, int lastIndex, BOOL feedback) {
  const std::vector<POINT>& pts = GetPoints();
  const bool xorMode = GetOutlineRop(feedback) == plat::R2_NOTXORPEN;
  const BOOL transparent = owner_->IsTransparent();
  // The stroke mask: white where no segment of this stroke has painted yet.
  plat::UniqueBitmap maskBitmap;
  // Declared after the bitmap so that it is destroyed first, while the bitmap it has selected
  // still exists.
  plat::UniqueDC maskDC;
  // Fill mode 1 needs no mask: painting a pixel with the drawing colour a second time changes
  // nothing, whereas a blend would grow stronger with every overlap.
  if (transparent && owner_->fillMode != 1 && !xorMode) {
    const int w = place.clientClip.right - place.clientClip.left;
    const int h = place.clientClip.bottom - place.clientClip.top;
    try {
      maskBitmap.reset(plat::CreateBitmap(w, h, 1, 1, nullptr));
      maskDC.reset(plat::CreateCompatibleDC(nullptr));
    } catch (const std::bad_alloc&) {
      return;
    }
    // Without a mask overlaps would be blended twice, so nothing is drawn at all.
    if (!maskBitmap || !maskDC) return;
    plat::SelectObject(maskDC.get(), maskBitmap.get());
    const RECT all{0, 0, w, h};
    plat::FillRect(maskDC.get(), &all, RGB(255, 255, 255));
  }
  const int last = static_cast<int>(pts.size()) - 2;
  const double* z = &place.zoom;
  // A full redraw paints the segments in order through one mask, so a pixel crossed several times
  // is blended by the first that reaches it.
  if (lastIndex < 0) {
    for (int i = 0; i <= last; ++i)
      DrawSegment(dc, MirroredPoint(pts[static_cast<size_t>(i)]), MirroredPoint(pts[static_cast<size_t>(i) + 1]),
                  place.origin, place.clientClip, z, xorMode ? FALSE : transparent, feedback, maskDC.get(), FALSE);
    return;
  }
  // An index past the end falls back to the last segment: three points give last = 1, so index 5
  // draws segment 1.
  const int k = std::min(lastIndex, last);
  const POINT a = MirroredPoint(pts[static_cast<size_t>(k)]);
  const POINT b = MirroredPoint(pts[static_cast<size_t>(k) + 1]);
  // Only the mask where segment k lies matters to it: earlier segments elsewhere are passed by.
  const RECT reach = Grown(Union(ClientSquare(a, place.origin, place.zoom), ClientSquare(b, place.origin, place.zoom)));
  for (int i = 0; i < k; ++i) {
    const POINT p = MirroredPoint(pts[static_cast<size_t>(i)]);
    const POINT q = MirroredPoint(pts[static_cast<size_t>(i) + 1]);
    if (!xorMode) {
      // Without a mask there is nothing to mark, and the earlier segments are not painted again.
      if (!maskDC) continue;
      const RECT box = Grown(Union(ClientSquare(p, place.origin, place.zoom), ClientSquare(q, place.origin, place.zoom)));
      if (Empty(Intersect(box, reach))) continue;
    }
    DrawSegment(dc, p, q, place.origin, place.clientClip, z, TRUE, feedback, maskDC.get(), TRUE);
  }
  DrawSegment(dc, a, b, place.origin, place.clientClip, z, xorMode ? FALSE : transparent, feedback, maskDC.get(),
              FALSE);
}

void CVEditToolBrush::DrawSegment(plat::HDC dc, POINT a, POINT b, POINT origin, const RECT& clientClip,
                                  const double* zoom, BOOL masked, BOOL feedback, plat::HDC mask, BOOL maskOnly) {
  CQUILLARNView* view = owner_ ? owner_->view : nullptr;
  if (!dc || !view) return;
  const double factor = zoom ? *zoom : view->GetZoom();
  POINT ca = a, cb = b;
  view->ImageToClientRect(&ca, &cb, &origin, &factor);
  // The zoomed width chooses between a line and a sweep: a pen of 3 at zoom 0.5 truncates to 1 and
  // is drawn as a line.
  const int w = static_cast<int>(penWidth_ * factor);
  if (masked && GetOutlineRop(feedback) == plat::R2_COPYPEN) {
    if (maskOnly && !mask) return;  // nothing to mark, nothing to draw
    const RECT squareA = ClientSquare(a, origin, factor);
    const RECT squareB = ClientSquare(b, origin, factor);
    // The line's box needs the extra pixel at right and bottom because those edges are exclusive;
    // without it a level line would have an empty box.
    RECT box = w < 2 ? RECT{std::min(ca.x, cb.x) - 1, std::min(ca.y, cb.y) - 1, std::max(ca.x, cb.x) + 1,
                            std::max(ca.y, cb.y) + 1}
                     : Union(squareA, squareB);
    // Clipping before the bitmap is made limits it to the visible part and keeps the mask lookups
    // below inside the mask.
    box = Intersect(box, clientClip);
    if (Empty(box)) return;
    UpdateOwnerColors(TRUE);
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    plat::UniqueBitmap segment;
    plat::UniqueDC segmentDC;
    try {
      segment.reset(plat::CreateBitmap(bw, bh, 1, 1, nullptr));
      segmentDC.reset(plat::CreateCompatibleDC(nullptr));
    } catch (const std::bad_alloc&) {
      return;
    }
    if (!segment || !segmentDC) return;
    plat::SelectObject(segmentDC.get(), segment.get());
    const RECT all{0, 0, bw, bh};
    // Black means not covered; the segment is then drawn in white, in coordinates counted from the
    // box's corner.
    plat::FillRect(segmentDC.get(), &all, RGB(0, 0, 0));
    {
      CDrawFrame::Ink white(segmentDC.get(), RGB(255, 255, 255), plat::R2_COPYPEN);
      const RECT clip{clientClip.left - box.left, clientClip.top - box.top, clientClip.right - box.left,
                      clientClip.bottom - box.top};
      if (w < 2) {
        view->DrawClippedLine(segmentDC.get(), ca.x - box.left, ca.y - box.top, cb.x - box.left, cb.y - box.top,
                              &clip);
      } else {
        const RECT from{squareA.left - box.left, squareA.top - box.top, squareA.right - box.left,
                        squareA.bottom - box.top};
        const RECT to{squareB.left - box.left, squareB.top - box.top, squareB.right - box.left,
                      squareB.bottom - box.top};
        view->FillBrushSweep(segmentDC.get(), from, to, &clip);
      }
    }
    if (mask) {
      // Keep only what no earlier segment painted, and mark it painted.
      plat::CBitmap& m = mask->Surface();
      // Shifts from box to mask coordinates: a clip starting at (10, 10) and a box at (25, 18)
      // give (15, 8).
      const int mx = box.left - clientClip.left, my = box.top - clientClip.top;
      for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
          if (segment->GetValue(x, y) != kWhite) continue;
          if (m.GetValue(mx + x, my + y) != kWhite) {
            segment->SetValue(x, y, 0);
          } else {
            m.SetValue(mx + x, my + y, 0);
          }
        }
    }
    // For an earlier segment the work ends with the marking, and dc stays untouched.
    if (!maskOnly) ComposeSegment(dc, *segment, box);
    return;
  }
  if (w < 2) {
    view->DrawClippedLine(dc, ca.x, ca.y, cb.x, cb.y, &clientClip);
    return;
  }
  const RECT squareA = ClientSquare(a, origin, factor);
  const RECT squareB = ClientSquare(b, origin, factor);
  if (!Empty(Intersect(Union(squareA, squareB), clientClip))) view->FillBrushSweep(dc, squareA, squareB, &clientClip);
}

void CVEditToolBrush::ComposeSegment(plat::HDC dc, const plat::CBitmap& segment, const RECT& box) const {
  UpdateOwnerColors(FALSE);
  plat::CBitmap& surface = dc->Surface();
  // Pixels are read and written directly here, so the box is first cut to the surface.
  const RECT inside = Intersect(box, RECT{0, 0, surface.Width(), surface.Height()});
  const int t = owner_->transparencyValue;
  const COLORREF fore = owner_->foreColor;
  const COLORREF back = owner_->backColor;
  const int mode = owner_->fillMode;
  // The value is a percentage of transparency for the blends: 75 gives amount 0.25, and 100 or
  // more gives 0, which leaves the pixels alone.
  const double amount = mode != 1 && t < 100 ? 1.0 - t / 100.0 : 0.0;
  for (int y = inside.top; y < inside.bottom; ++y)
    for (int x = inside.left; x < inside.right; ++x) {
      if (segment.GetValue(x - box.left, y - box.top) != kWhite) continue;
      const COLORREF p = surface.GetPixel(x, y);
      COLORREF out = p;
      if (mode == 1) {
        bool near = true;
        // In mode 1 the same value is a tolerance per channel: with a background channel of 100
        // and t = 10, 90 to 110 match. All three channels must match for the pixel to be replaced.
        for (int shift : {0, 8, 16}) near = near && std::abs(Channel(p, shift) - Channel(back, shift)) <= t;
        if (near) out = fore;
      } else {
        int c[3];
        for (int i = 0; i < 3; ++i) {
          const int shift = 8 * i;
          c[i] = mode == 2 ? Blend(Channel(p, shift), Channel(fore, shift), amount)
                           : Darken(Channel(p, shift), Channel(fore, shift), amount);
        }
        out = RGB(c[0], c[1], c[2]);
      }
      if (out != p) surface.SetPixel(x, y, out);
    }
}

}  // namespace kelda

/*
 * Shows an image at a variable zoom in a scrolling window, and zooms into a rectangle dragged with
 * the right button. Points pass between image, zoomed and client pixels; GetScrollOrigin links the
 * last two and is snapped to an image pixel. Most zoom changes set zoom_, then scaledExtent_, then
 * the steps and bars, and centre last, because the bar limits must fit the new extent before a
 * position is set. Positions count in scrollUnit_, which exceeds one pixel for large extents. The
 * last functions clip and draw lines and ellipses.
 */
#include "app/ZoomView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/QUILLARNDoc.h"
#include "image/Dib.h"
#include "image/ProgramForm.h"
#include "platform/ui/Frame.h"
#include "platform/raster/Lines.h"
#include "platform/raster/Pens.h"

namespace kelda {
namespace {

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// Windows' MulDiv: a x b / c in 64 bits, rounded half away from zero.
int MulDiv(int a, int b, int c) {
  // A zero divisor gives -1, as the Windows function does. Otherwise the sign is set aside and
  // half the divisor added: -5 x 1 / 2 is (5 + 1) / 2 = 3, negated to -3.
  if (c == 0) return -1;
  const int64_t num = static_cast<int64_t>(a) * b;
  const int64_t half = std::abs(static_cast<int64_t>(c)) / 2;
  const bool negative = (num < 0) != (c < 0);
  const int64_t q = (std::abs(num) + half) / std::abs(static_cast<int64_t>(c));
  return static_cast<int>(negative ? -q : q);
}

// Expects a positive `b`. For a zero or negative `a` plain division already rounds up, -7 / 2
// giving -3.
int CeilDiv(int64_t a, int64_t b) { return static_cast<int>(a > 0 ? (a + b - 1) / b : a / b); }

// Keeps the scroll steps within 32767: an extent of 100000 pixels gets a unit of 4, hence 25000
// steps.
int UnitFor(int extent) { return extent < 32768 ? 1 : CeilDiv(extent, 32767); }

// Subtracting 0.99 before truncation moves negative values down instead of towards zero: at zoom
// 0.5, 5 becomes 2 and -5 becomes -3, while 0 stays 0.
int ToZoomed(int v, double f) { return v > 0 ? Trunc(v * f) : Trunc(v * f - 0.99); }

}  // namespace

CZoomView::CZoomView() = default;
CZoomView::~CZoomView() = default;

const ui::CommandMap& CZoomView::Commands() const {
  static const ui::CommandMap map(ui::View::Commands(), {});
  return map;
}

// ---- conversions --------------------------------------------------------------------------------

void CZoomView::ImageToZoomed(POINT* points, int count, const double* factor) const {
  const double f = factor ? *factor : zoom_;
  for (int i = 0; i < count; ++i) {
    points[i].x = ToZoomed(points[i].x, f);
    points[i].y = ToZoomed(points[i].y, f);
  }
}

void CZoomView::ZoomedToImage(POINT* points, int count) const {
  // Rounds as ToZoomed does, so at zoom 4 the zoomed column -1, just left of the image, gives
  // pixel -1 and not 0.
  auto back = [this](int v) { return v > 0 ? Trunc(v / zoom_) : Trunc(v / zoom_ - 0.99); };
  for (int i = 0; i < count; ++i) {
    points[i].x = back(points[i].x);
    points[i].y = back(points[i].y);
  }
}

int CZoomView::SnapToImagePixel(int c) const {
  // Finds the image pixel holding `c` and returns where that pixel starts: at zoom 2.5, 4 lies in
  // pixel 1, which starts at 2.5, so the result is 3.
  const int i = c < 0 ? Trunc(c / zoom_ - 0.99) : Trunc(c / zoom_);
  return static_cast<int>(std::ceil(i * zoom_));
}

SIZE CZoomView::ClientSize() const {
  const RECT c = GetClientRect();
  return SIZE{c.right - c.left, c.bottom - c.top};
}

POINT CZoomView::GetScrollOrigin() const {
  POINT o{GetScrollPos(ui::SB_HORZ) * scrollUnit_.cx, GetScrollPos(ui::SB_VERT) * scrollUnit_.cy};
  if (centering_) {
    const SIZE c = ClientSize();
    // A smaller image is centred by a negative origin: client 500 and extent 300 give -100 before
    // snapping.
    if (scaledExtent_.cx < c.cx) o.x = -((c.cx - scaledExtent_.cx) / 2);
    if (scaledExtent_.cy < c.cy) o.y = -((c.cy - scaledExtent_.cy) / 2);
  }
  return POINT{SnapToImagePixel(o.x), SnapToImagePixel(o.y)};
}

POINT CZoomView::ClientToZoomed(POINT p) const {
  const POINT o = GetScrollOrigin();
  return POINT{p.x + o.x, p.y + o.y};
}

RECT CZoomView::ClientToZoomedRect(RECT r) const {
  const POINT o = GetScrollOrigin();
  return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

POINT CZoomView::ClientToImage(int x, int y) const {
  POINT p = ClientToZoomed(POINT{x, y});
  ZoomedToImage(&p, 1);
  return p;
}

POINT CZoomView::ImageToClient(POINT p, const POINT* origin, const double* factor) const {
  ImageToZoomed(&p, 1, factor);
  const POINT o = origin ? *origin : GetScrollOrigin();
  return POINT{p.x - o.x, p.y - o.y};
}

// The zoom functions call this before they touch zoom_, since the result depends on the zoom and
// the scroll position belonging together.
POINT CZoomView::GetCenterImagePoint() const {
  const RECT r = ClientToZoomedRect(GetClientRect());
  POINT p{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
  ZoomedToImage(&p, 1);
  return p;
}

BOOL CZoomView::IsPointInClient(int x, int y) const {
  const RECT c = GetClientRect();
  return x >= c.left && x < c.right && y >= c.top && y < c.bottom;
}

img::CDib* CZoomView::GetCurrentDib() const {
  if (!document_ || !document_->HasCurrentDib()) return nullptr;
  // The page keeps ownership, so the pointer is good only while the page holds this image.
  return document_->GetPage(document_->GetCurrentPage()).m_pDib.get();
}

// ---- zoom and size ------------------------------------------------------------------------------

void CZoomView::SetImageSize(SIZE size, SIZE pageStep, SIZE lineStep) {
  imageSize_ = unscaledExtent_ = scaledExtent_ = size;
  // The steps are given in image pixels; a 0 makes UpdateScrollSteps derive one from the extent.
  unscaledPage_ = pageStep;
  unscaledLine_ = lineStep;
  UpdateScrollSteps();
  OnZoomChanged();
}

void CZoomView::ZoomTail(const POINT* imagePoint, POINT keptBefore) {
  const POINT kept = imagePoint ? *imagePoint : keptBefore;
  scaledExtent_ = SIZE{Trunc(zoom_ * unscaledExtent_.cx), Trunc(zoom_ * unscaledExtent_.cy)};
  // The bar ranges come from scaledExtent_, so the extent is set before this call, and the
  // centring, which those ranges limit, follows it.
  UpdateScrollSteps();
  CenterOnImagePoint(kept);
  OnZoomChanged();
}

void CZoomView::SetZoom(const POINT* imagePoint, double factor) {
  const POINT kept = GetCenterImagePoint();
  // A zoom of 0 or below would be divided by everywhere: such a factor keeps the zoom.
  if (factor > 0) zoom_ = factor;
  zoom_ = std::min(zoom_, maxZoom_);
  ZoomTail(imagePoint, kept);
}

void CZoomView::ZoomIn(const POINT* imagePoint, double factor) {
  const POINT kept = GetCenterImagePoint();
  // The factor is relative here: zoom 1.5 with factor 2 gives 3, or maxZoom_ if that is lower.
  if (factor > 0) zoom_ = std::min(zoom_ * factor, maxZoom_);
  ZoomTail(imagePoint, kept);
}

void CZoomView::ZoomOut(const POINT* imagePoint, double factor) {
  const POINT kept = GetCenterImagePoint();
  if (factor > 0) zoom_ = std::max(zoom_ / factor, kMinZoom);
  ZoomTail(imagePoint, kept);
}

void CZoomView::ZoomToRect(RECT r) {
  // `r` is in image pixels and may have been drawn in any direction. An empty one changes nothing,
  // as its sides are divisors below.
  NormalizeRect(r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  const RECT c = GetClientRect();
  // The smaller ratio makes the whole rectangle fit: with right 399 and bottom 299, a 100 x 50
  // rectangle gives 6 and 4, so zoom 4 unless maxZoom_ is lower.
  zoom_ = std::min({static_cast<double>(c.bottom + 1) / h, static_cast<double>(c.right + 1) / w, maxZoom_});
  scaledExtent_ = SIZE{Trunc(zoom_ * unscaledExtent_.cx), Trunc(zoom_ * unscaledExtent_.cy)};
  UpdateScrollSteps();
  CenterOnImagePoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  OnZoomChanged();
}

void CZoomView::ZoomToFit() {
  SIZE area, bars;
  // The room of bars now shown is counted in, because a fitted image needs none.
  GetTrueClientSize(area, bars);
  const SIZE image = imageSize_;
  // An empty window (a pane of width 0, a minimised frame) or an image without pixels has no
  // fit: the zoom stays what it was rather than becoming 0 or 0 / 0.
  if (area.cx <= 0 || area.cy <= 0 || image.cx <= 0 || image.cy <= 0) return;
  const double a = static_cast<double>(area.cx) / area.cy;
  const double r = static_cast<double>(image.cx) / image.cy;
  // Cuts the area to the image's proportions: 800 x 600 for a 1000 x 500 image compares 1.33 with
  // 2, so the height becomes 400 and the zoom 0.8.
  if (a < r) area.cy = Trunc(area.cx / r);
  else if (a > r) area.cx = Trunc(r * area.cy);
  // The height stands in when the width was truncated to 0: a 1 x 10000 image in 800 x 600 gives
  // zoom 0.06.
  const double zoom = area.cx > 0 ? static_cast<double>(area.cx) / image.cx : static_cast<double>(area.cy) / image.cy;
  if (!(zoom > 0)) return;
  // Taken from the fitted area rather than multiplied out, so rounding cannot push the extent past
  // the window and bring bars back.
  scaledExtent_ = area;
  zoom_ = zoom;
  UpdateBars();
  Invalidate(true);
  OnZoomChanged();
}

void CZoomView::CenterOnImagePoint(POINT p) {
  ImageToZoomed(&p, 1);
  CenterOnZoomedPoint(p);
}

void CZoomView::CenterOnZoomedPoint(POINT p) {
  const SIZE c = ClientSize();
  auto wanted = [this](int bar, int coord, int client, int unit) {
    int pos = (coord - client / 2) / unit;
    if (!BarOn(bar) || pos < 0) pos = 0;
    else pos = std::min(pos, GetScrollLimit(bar));
    // Snaps the position to the start of an image pixel: at zoom 3 and unit 1, 800 falls in pixel
    // 266 and gives 798.
    return static_cast<int>(std::ceil(Trunc(static_cast<double>(pos) * unit / zoom_) * zoom_ / unit));
  };
  SetScrollPos(ui::SB_HORZ, wanted(ui::SB_HORZ, p.x, c.cx, scrollUnit_.cx));
  SetScrollPos(ui::SB_VERT, wanted(ui::SB_VERT, p.y, c.cy, scrollUnit_.cy));
}

// ---- scrolling ----------------------------------------------------------------------------------

bool CZoomView::BarOn(int bar) const { return IsCreated() && IsScrollBarShown(bar); }

int CZoomView::GetScrollLimit(int bar) const {
  int lo = 0, hi = 0;
  GetScrollRange(bar, &lo, &hi);
  const int page = GetScrollPage(bar);
  // The last position that still fills the window: a range up to 999 with page 400 gives 999 - 399
  // = 600.
  return std::max(lo, hi - std::max(page - 1, 0));
}

void CZoomView::UpdateScrollSteps() {
  POINT page{unscaledPage_.cx, unscaledPage_.cy};
  POINT line{unscaledLine_.cx, unscaledLine_.cy};
  ImageToZoomed(&page, 1);
  ImageToZoomed(&line, 1);
  scaledPage_ = SIZE{page.x, std::abs(page.y)};
  scaledLine_ = SIZE{line.x, std::abs(line.y)};
  if (scaledPage_.cx == 0) scaledPage_.cx = scaledExtent_.cx / 10;
  if (scaledPage_.cy == 0) scaledPage_.cy = scaledExtent_.cy / 10;
  if (scaledLine_.cx == 0) scaledLine_.cx = scaledPage_.cx / 10;
  if (scaledLine_.cy == 0) scaledLine_.cy = scaledPage_.cy / 10;
  if (scaledLine_.cx == 0) scaledLine_.cx = 1;
  if (scaledLine_.cy == 0) scaledLine_.cy = 1;
  if (IsCreated()) {
    UpdateBars();
    Invalidate(true);
  }
}

void CZoomView::GetScrollBarSizes(SIZE& bars) const {
  const ui::Metrics& m = ui::GetMetrics();
  bars = SIZE{m.vScrollWidth, m.hScrollHeight};
}

BOOL CZoomView::GetTrueClientSize(SIZE& size, SIZE& bars) const {
  GetScrollBarSizes(bars);
  // The size is counted as if no bars were shown, so the choice of bars does not depend on those
  // now present. FALSE means the window is no larger than the bars themselves.
  size = ClientSize();
  if (BarOn(ui::SB_VERT)) size.cx += bars.cx;
  if (BarOn(ui::SB_HORZ)) size.cy += bars.cy;
  return size.cx > bars.cx && size.cy > bars.cy;
}

CZoomView::BarState CZoomView::GetScrollBarState(SIZE client) {
  // `client` is the size without bars. One bar takes room from the other direction and can make
  // the second necessary: extent 1000 x 590 in 800 x 600 with bars of 17 overflows by 200 across,
  // so the vertical overflow becomes -10 + 17 = 7 and needs a bar too.
  SIZE bars;
  GetScrollBarSizes(bars);
  BarState s;
  // The wanted origin is read with the units the positions were set in.
  s.wanted = GetScrollOrigin();
  scrollUnit_ = SIZE{UnitFor(scaledExtent_.cx), UnitFor(scaledExtent_.cy)};
  // Ranges are kept in pixels while the bars' room is added, then counted in units.
  int64_t rx = int64_t(scaledExtent_.cx) - client.cx, ry = int64_t(scaledExtent_.cy) - client.cy;
  s.needH = rx > 0;
  if (!s.needH) s.wanted.x = 0;
  else ry += bars.cy;
  s.needV = ry > 0;
  if (!s.needV) {
    s.wanted.y = 0;
  } else {
    rx += bars.cx;
    // The vertical bar can in turn call for the horizontal one that was not needed above.
    if (!s.needH && rx > 0) {
      s.needH = true;
      ry += bars.cy;
    }
  }
  s.range = SIZE{CeilDiv(rx, scrollUnit_.cx), CeilDiv(ry, scrollUnit_.cy)};
  if (s.range.cx > 0 && s.wanted.x / scrollUnit_.cx >= s.range.cx) s.wanted.x = s.range.cx * scrollUnit_.cx;
  if (s.range.cy > 0 && s.wanted.y / scrollUnit_.cy >= s.range.cy) s.wanted.y = s.range.cy * scrollUnit_.cy;
  return s;
}

void CZoomView::UpdateBars() {
  // Showing a bar can change the client size and lead through OnSize back here, so a nested call
  // returns at once.
  if (insideUpdate_ || !IsCreated()) return;
  struct Guard {
    BOOL& flag;
    explicit Guard(BOOL& f) : flag(f) { flag = TRUE; }
    ~Guard() { flag = FALSE; }
  } guard(insideUpdate_);

  SIZE size, bars;
  if (!GetTrueClientSize(size, bars)) {
    const RECT c = GetClientRect();
    // A window too small for bars has them hidden; one with an empty client area is left as it
    // was.
    if (c.right > 0 && c.bottom > 0) {
      ShowScrollBar(ui::SB_HORZ, false);
      ShowScrollBar(ui::SB_VERT, false);
      FitStore();
    }
    return;
  }
  const BarState s = GetScrollBarState(size);
  SIZE client = size;
  if (s.needH) client.cy -= bars.cy;
  if (s.needV) client.cx -= bars.cx;

  // The framework's bars keep a position inside the range in force, so the ranges are set
  // before the wanted origin is scrolled to.
  auto setBar = [this](int bar, bool needed, int extent, int clientSize, int unit) {
    ShowScrollBar(bar, needed);
    if (!needed) {
      SetScrollRange(bar, 0, 0);
      SetScrollPage(bar, 0);
      return;
    }
    // GetScrollLimit relies on a range ending at extent - 1 and a page of the client size. In
    // units of 4, extent 100000 and client 800 become range end 24999 and page 200.
    if (unit == 1) {
      SetScrollPage(bar, clientSize);
      SetScrollRange(bar, 0, extent - 1);
    } else {
      SetScrollPage(bar, clientSize / unit);
      SetScrollRange(bar, 0, CeilDiv(extent, unit) - 1);
    }
  };
  setBar(ui::SB_HORZ, s.needH, scaledExtent_.cx, client.cx, scrollUnit_.cx);
  setBar(ui::SB_VERT, s.needV, scaledExtent_.cy, client.cy, scrollUnit_.cy);
  FitStore();
  ScrollToZoomedPosition(s.wanted.x, s.wanted.y);
}

void CZoomView::ScrollToZoomedPosition(int x, int y) {
  const int sx = SnapToImagePixel(x), sy = SnapToImagePixel(y);
  const POINT before = GetScrollOrigin();
  SetScrollPos(ui::SB_HORZ, sx / scrollUnit_.cx);
  SetScrollPos(ui::SB_VERT, sy / scrollUnit_.cy);
  // Moved by what the origin took (a bar clamps), so the pixels stay where they belong.
  const POINT after = GetScrollOrigin();
  // The picture moves against the origin: an origin going from 100 to 130 shifts it by -30.
  if (before.x != after.x || before.y != after.y) ScrollWindow(before.x - after.x, before.y - after.y, false);
}

BOOL CZoomView::OnScroll(UINT code, UINT position, BOOL doScroll) {
  // `code` carries two scroll codes, horizontal in the low byte and vertical in the next; 0xFF
  // marks a direction that does not scroll.
  const UINT hcode = code & 0xFF, vcode = (code >> 8) & 0xFF;
  auto step = [this](int bar, UINT c, int pos, int line, int page, int unit) {
    const int p = GetScrollPos(bar);
    int q = p;
    switch (c) {
      case ui::SB_LINEUP: q = p - line; break;
      case ui::SB_LINEDOWN: q = p + line; break;
      case ui::SB_PAGEUP: q = p - page; break;
      case ui::SB_PAGEDOWN: q = p + page; break;
      case ui::SB_THUMBTRACK: q = pos; break;
      case ui::SB_TOP: return 0;
      case ui::SB_BOTTOM: return GetScrollLimit(bar);
      default: return p;
    }
    // A changed position is snapped to an image pixel: at zoom 4 and unit 1, 30 becomes 28.
    if (q != p) q = static_cast<int>(std::ceil(zoom_ * Trunc(static_cast<double>(q) * unit / zoom_) / unit));
    return q;
  };
  const int x0 = GetScrollPos(ui::SB_HORZ), y0 = GetScrollPos(ui::SB_VERT);
  const int x = step(ui::SB_HORZ, hcode, static_cast<int>(position), scaledLine_.cx, scaledPage_.cx, scrollUnit_.cx);
  const int y = vcode >= 8 ? y0
                           : step(ui::SB_VERT, vcode, static_cast<int>(position), scaledLine_.cy, scaledPage_.cy,
                                  scrollUnit_.cy);
  // With `doScroll` FALSE nothing moves, and the result tells whether it could.
  const BOOL scrolled = OnScrollBy(SIZE{x - x0, y - y0}, doScroll);
  if (scrolled && doScroll) UpdateWindow();
  return scrolled;
}

BOOL CZoomView::OnScrollBy(SIZE delta, BOOL doScroll) {
  if (!BarOn(ui::SB_HORZ)) delta.cx = 0;
  if (!BarOn(ui::SB_VERT)) delta.cy = 0;
  const int x0 = GetScrollPos(ui::SB_HORZ), y0 = GetScrollPos(ui::SB_VERT);
  const int x = std::clamp(x0 + delta.cx, 0, std::max(0, GetScrollLimit(ui::SB_HORZ)));
  const int y = std::clamp(y0 + delta.cy, 0, std::max(0, GetScrollLimit(ui::SB_VERT)));
  if (x == x0 && y == y0) return FALSE;
  if (doScroll) {
    // The picture moves by what the origin moved: a position clamped to the bar's limit need not
    // lie on an image pixel, and the origin is always snapped to one.
    const POINT before = GetScrollOrigin();
    if (x != x0) SetScrollPos(ui::SB_HORZ, x);
    if (y != y0) SetScrollPos(ui::SB_VERT, y);
    const POINT after = GetScrollOrigin();
    ScrollWindow(before.x - after.x, before.y - after.y, true);
  }
  return TRUE;
}

BOOL CZoomView::DoMouseWheel(UINT, short delta, POINT) {
  const bool hasV = BarOn(ui::SB_VERT), hasH = BarOn(ui::SB_HORZ);
  if (!hasV && !hasH) return FALSE;
  const int setting = ui::GetMetrics().wheelLines;
  // One notch is 120: delta -120 with 3 lines per notch gives 3, a scroll down.
  const int lines = MulDiv(-delta, setting, 120);
  auto displacement = [&](int page, int line) {
    if (lines == -1 || setting == -1) return delta > 0 ? -page : page;
    return std::min(lines * line, page);
  };
  BOOL scrolled;
  // The wheel moves the picture sideways only if there is no vertical bar.
  if (hasV) scrolled = OnScrollBy(SIZE{0, displacement(scaledPage_.cy, scaledLine_.cy)}, TRUE);
  else scrolled = OnScrollBy(SIZE{displacement(scaledPage_.cx, scaledLine_.cx), 0}, TRUE);
  if (scrolled) UpdateWindow();
  return scrolled;
}

void CZoomView::OnHScroll(uint32_t code, int pos) { OnScroll((0xFFu << 8) | (code & 0xFF), static_cast<UINT>(pos), TRUE); }

void CZoomView::OnVScroll(uint32_t code, int pos) { OnScroll(((code & 0xFF) << 8) | 0xFFu, static_cast<UINT>(pos), TRUE); }

bool CZoomView::OnMouseWheel(uint32_t flags, int delta, POINT pt) {
  if (flags & (ui::MK_CONTROL | ui::MK_SHIFT)) return false;
  // The calibration program leaves the wheel alone in a split view.
  if (img::IsAdjustForm() && dynamic_cast<ui::Splitter*>(GetParent())) return false;
  return DoMouseWheel(flags, static_cast<short>(delta), pt);
}

void CZoomView::OnSize(uint32_t type, int cx, int cy) {
  ui::View::OnSize(type, cx, cy);
  // A new size can change which bars are needed and how far they reach.
  UpdateBars();
}

void CZoomView::OnPrepareDC(plat::HDC dc, ui::PrintInfo* info) {
  if (dc && dc->GetKind() == plat::CDeviceContext::Kind::Printer) {
    drawOffset_ = POINT{0, 0};
  } else {
    const POINT o = GetScrollOrigin();
    drawOffset_ = POINT{-o.x, -o.y};
    if (centering_) {
      const SIZE c = ClientSize();
      if (scaledExtent_.cx < c.cx) drawOffset_.x = (c.cx - scaledExtent_.cx) / 2;
      if (scaledExtent_.cy < c.cy) drawOffset_.y = (c.cy - scaledExtent_.cy) / 2;
    }
  }
  ui::View::OnPrepareDC(dc, info);
}

// ---- rubber-band zoom ---------------------------------------------------------------------------

void CZoomView::OnRButtonDown(uint32_t flags, POINT pt) {
  zoomDrag_ = 1;
  const POINT p = ClientToImage(pt.x, pt.y);
  // The corners are kept in image pixels, the form that ZoomToRect expects.
  zoomRect_ = RECT{p.x, p.y, p.x, p.y};
  DrawZoomRect();
  ui::View::OnRButtonDown(flags, pt);
}

void CZoomView::OnMouseMove(uint32_t flags, POINT pt) {
  if (zoomDrag_) {
    // Drawing the old outline a second time erases it, so this must come before the corners
    // change.
    DrawZoomRect();
    const POINT p = ClientToImage(pt.x, pt.y);
    zoomRect_.right = p.x;
    zoomRect_.bottom = p.y;
    DrawZoomRect();
  }
  ui::View::OnMouseMove(flags, pt);
}

void CZoomView::OnRButtonUp(uint32_t flags, POINT pt) {
  if (zoomDrag_) {
    zoomDrag_ = 0;
    DrawZoomRect();
    if (IsPointInClient(pt.x, pt.y)) {
      RECT r = zoomRect_;
      NormalizeRect(r);
      // A click without a drag leaves an empty rectangle and goes on to the base class as an
      // ordinary right click, as does a release outside the window.
      if (r.right - r.left > 0 && r.bottom - r.top > 0) {
        ZoomToRect(r);
        UpdateWindow();
        SetZoomRectEmpty();
        return;
      }
    }
  }
  ui::View::OnRButtonUp(flags, pt);
}

void CZoomView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
  if (key == ui::VK_ESCAPE && zoomDrag_) {
    zoomDrag_ = 0;
    DrawZoomRect();
    ui::ClipCursor(nullptr);
  }
  ui::View::OnKeyDown(key, repeat, flags);
}

void CZoomView::DrawZoomRect() {
  if (!IsCreated()) return;
  plat::HDC dc = WindowDC();
  // R2_NOTXORPEN restores the screen when a line is drawn twice, so this function both shows and
  // erases the outline. To erase, it must run with unchanged corners.
  const Pen pen{RGB(0, 0, 0), plat::R2_NOTXORPEN, true};
  const POINT a = ImageToClient(POINT{zoomRect_.left, zoomRect_.top});
  const POINT b = ImageToClient(POINT{zoomRect_.right, zoomRect_.bottom});
  DrawLine(dc, a.x, a.y, b.x, a.y, nullptr, pen);
  DrawLine(dc, a.x, b.y, b.x, b.y, nullptr, pen);
  DrawLine(dc, b.x, a.y, b.x, b.y, nullptr, pen);
  DrawLine(dc, a.x, a.y, a.x, b.y, nullptr, pen);
}

void CZoomView::ToggleZoomRect(BOOL) {
  if (zoomDrag_) DrawZoomRect();
}

// ---- drawing helpers ----------------------------------------------------------------------------

void CZoomView::NormalizeRect(RECT& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

int CZoomView::GetOutCode(const RECT& r, POINT p) {
  // Bit 1 is left, 2 right, 4 above, 8 below, and 0 is inside. The right and bottom edges count as
  // inside, unlike in IsPointInClient.
  int code = 0;
  if (p.x < r.left) code |= 1;
  else if (p.x > r.right) code |= 2;
  if (p.y < r.top) code |= 4;
  else if (p.y > r.bottom) code |= 8;
  return code;
}

namespace {
// From (0, 0) to (10, 5), x 4 gives 2. A vertical line has no single height, so that of `p` is
// returned, which also avoids a zero divisor.
int YAt(int x, POINT p, POINT q) { return q.x == p.x ? p.y : p.y + MulDiv(q.y - p.y, x - p.x, q.x - p.x); }
int XAt(int y, POINT p, POINT q) { return q.y == p.y ? p.x : p.x + MulDiv(q.x - p.x, y - p.y, q.y - p.y); }
}  // namespace

int CZoomView::GetLineYAtX(const RECT& r, POINT p, POINT q) { return YAt(r.left, p, q); }
int CZoomView::GetLineXAtY(const RECT& r, POINT p, POINT q) { return XAt(r.top, p, q); }

bool CZoomView::ClipLine(const RECT& r, POINT& p1, POINT& p2) {
  int c1 = GetOutCode(r, p1), c2 = GetOutCode(r, p2);
  if (!(c1 | c2)) return true;
  // A shared bit means both ends lie beyond the same edge, so no part of the line can be inside.
  if (c1 & c2) return false;
  // Moves `p` onto the rectangle's edges along the line through `other`.
  auto clip = [&r](POINT& p, POINT other, int& code) {
    if (code & 1) p = POINT{r.left, YAt(r.left, p, other)};
    else if (code & 2) p = POINT{r.right, YAt(r.right, p, other)};
    // The code is computed anew because a point moved to the left or right edge may still be above
    // or below.
    code = GetOutCode(r, p);
    if (code & 4) p = POINT{XAt(r.top, p, other), r.top};
    else if (code & 8) p = POINT{XAt(r.bottom, p, other), r.bottom};
    code = GetOutCode(r, p);
  };
  if (c1) clip(p1, p2, c1);
  if (!(c1 | c2)) return true;
  if (c1 & c2) return false;
  if (c2) clip(p2, p1, c2);
  return !(c1 & c2);
}

BOOL CZoomView::DrawClippedLine(plat::HDC dc, int x1, int y1, int x2, int y2, const RECT* clip) {
  const RECT r = clip ? *clip : GetClientRect();
  POINT p1{x1, y1}, p2{x2, y2};
  if (!ClipLine(r, p1, p2)) return FALSE;
  plat::MoveToEx(dc, p1.x, p1.y, nullptr);
  plat::LineTo(dc, p2.x, p2.y);
  return TRUE;
}

BOOL CZoomView::DrawLine(plat::HDC dc, int x1, int y1, int x2, int y2, const RECT* clip) {
  return DrawClippedLine(dc, x1, y1, x2, y2, clip);
}

BOOL CZoomView::DrawClippedLine(plat::HDC dc, int x1, int y1, int x2, int y2, const RECT* clip, const Pen& pen) {
  plat::UniquePen selected(plat::CreatePen(pen.dotted ? plat::PS_DOT : plat::PS_SOLID, 1, pen.color));
  if (!selected || !dc) return FALSE;
  const int rop2 = plat::SetROP2(dc, pen.rop2);
  BOOL drawn = FALSE;
  {
    // The inner scope ends the selection before `selected` deletes the pen, as GDI must not delete
    // a pen that is still selected.
    plat::CSelectObject<plat::HPEN> hold(dc, selected.get());
    drawn = DrawClippedLine(dc, x1, y1, x2, y2, clip);
  }
  if (rop2) plat::SetROP2(dc, rop2);
  return drawn;
}

BOOL CZoomView::DrawLine(plat::HDC dc, int x1, int y1, int x2, int y2, const RECT* clip, const Pen& pen) {
  return DrawClippedLine(dc, x1, y1, x2, y2, clip, pen);
}

void CZoomView::DrawClippedEllipse(plat::HDC dc, int cx, int cy, int rx, int ry, const RECT* clip, const Pen& pen) {
  const RECT r = clip ? *clip : GetClientRect();
  const RECT box{cx - rx, cy - ry, cx + rx, cy + ry};
  // The ellipse is drawn whole once its box overlaps the clip rectangle; a box that just touches
  // it, or has a radius of 0, does not count.
  const bool meets = std::max(box.left, r.left) < std::min(box.right, r.right) &&
                     std::max(box.top, r.top) < std::min(box.bottom, r.bottom);
  if (meets) plat::DrawEllipse(dc, box, pen.color, pen.rop2);
}

}  // namespace kelda

/*
 * Shows a scaled page image or its recoloured result and maps points between the screen, the
 * surface, zoomed pixels and image pixels. The zoom, the zoomed size and the scroll position are
 * shared state: a zoom call picks the image point to keep, changes the zoom, recomputes the size,
 * then scrolls and redraws at once. A colour operation builds a new image that is drawn in place
 * of the page, which stays as it was. With an area set, the derived pane converts the area's image
 * and renders it onto a page-sized copy or canvas. An image must be set before the colour
 * operations can succeed.
 */
#include "imagecmd/ImagePreView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "edit/VEdit.h"
#include "image/Dib.h"
#include "imagecmd/ImageCmdStrings.h"
#include "imageops/image/ColorOperate.h"
#include "platform/core/ProgressBar.h"
#include "platform/raster/Lines.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

namespace kelda {

namespace {

// The product is taken in 64 bits so that large coordinates do not overflow; the quotient is cut
// towards zero, and a zero divisor gives 0.
int MulDiv(int a, int b, int c) { return c == 0 ? 0 : int(int64_t(a) * b / c); }

// Bits: 1 left, 2 right, 4 above, 8 below; 0 means inside, with all four edges counted as inside.
// Two codes that share a bit put both ends beyond the same edge.
int Outcode(const RECT& r, int x, int y) {
  int code = 0;
  if (x < r.left) code |= 1;
  else if (x > r.right) code |= 2;
  if (y < r.top) code |= 4;
  else if (y > r.bottom) code |= 8;
  return code;
}

// Moves an outside end point onto the vertical edge its code names, then onto the horizontal one.
void MoveOnto(const RECT& r, int& x, int& y, int ox, int oy, int& code) {
  if (code & 3) {
    const int edge = (code & 1) ? r.left : r.right;
    // Follows the segment towards its other end. With edges 0 to 10, the end (-5,0) of a line to
    // (15,20) gets y = 0 + 20 * 5 / 20 = 5 and becomes (0,5).
    y = (ox == x) ? y : y + MulDiv(oy - y, edge - x, ox - x);
    x = edge;
    // The new y can lie above or below the rectangle although the old one did not, so the
    // horizontal test that follows needs a fresh code.
    code = Outcode(r, x, y);
  }
  if (code & 12) {
    const int edge = (code & 4) ? r.top : r.bottom;
    x = (oy == y) ? x : x + MulDiv(ox - x, edge - y, oy - y);
    y = edge;
    code = Outcode(r, x, y);
  }
}

// A style other than solid is drawn dotted, so dash and dot look alike here, and a width above 1
// gives two adjacent lines, whatever its value.
void DrawPenLine(plat::HDC dc, int x1, int y1, int x2, int y2, const PreviewPen& pen, int rop2) {
  const bool dotted = pen.style != PreviewPen::kSolid;
  auto one = [&](int dx, int dy) {
    if (dotted) plat::DrawDottedLine(dc, x1 + dx, y1 + dy, x2 + dx, y2 + dy, pen.color, rop2);
    else plat::DrawLine(dc, x1 + dx, y1 + dy, x2 + dx, y2 + dy, pen.color, rop2);
  };
  one(0, 0);
  // A wider pen: the line again one pixel across its direction.
  if (pen.width > 1) {
    // A mostly horizontal line, or one at exactly 45 degrees, is thickened downwards, a steeper
    // one to the right; a shift along the line itself would add hardly any width.
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) one(0, 1);
    else one(1, 0);
  }
}

std::vector<BYTE> RowBuffer(img::CDib& image) { return std::vector<BYTE>(size_t(image.GetLineStride()) + 4, 0); }

}  // namespace

// Moves the first end, then the second, and tests for a shared outside bit after each move. With a
// clip of 0 to 10, the line (-5,8) to (5,18) misses the corner: both ends are moved to (-3,10),
// share the left bit, and the answer is FALSE. The coordinates may have changed even then.
BOOL ClipLine(const RECT& clip, int& x1, int& y1, int& x2, int& y2) {
  int c1 = Outcode(clip, x1, y1), c2 = Outcode(clip, x2, y2);
  if (!(c1 | c2)) return TRUE;
  if (c1 & c2) return FALSE;
  if (c1) MoveOnto(clip, x1, y1, x2, y2, c1);
  if (!(c1 | c2)) return TRUE;
  if (c1 & c2) return FALSE;
  if (c2) MoveOnto(clip, x2, y2, x1, y1, c2);
  return (c1 & c2) == 0;
}

// CImagePreView

CImagePreView::CImagePreView() = default;

CImagePreView::~CImagePreView() { DeleteResult(); }

bool CImagePreView::Attach(ui::Dialog& dialog, uint32_t id) {
  // A failed attach leaves the pane's previous surface in use.
  if (!dialog.ItemDC(id)) return false;
  dialog_ = &dialog;
  id_ = id;
  return true;
}

void CImagePreView::Detach() {
  dialog_ = nullptr;
  id_ = 0;
}

void CImagePreView::CreateSurface(int width, int height) {
  // The selection was made from raw pointers to the DC and the bitmap, so it has to go before
  // either of them is replaced.
  ownSelect_.reset();
  ownStore_.reset(plat::CreateBitmap(std::max(1, width), std::max(1, height), 1, 32, nullptr));
  plat::UniqueDC screen(plat::GetDC(nullptr));
  ownDC_.reset(plat::CreateCompatibleDC(screen.get()));
  ownSelect_ = std::make_unique<plat::CSelectBitmap>(ownDC_.get(), ownStore_.get());
}

plat::HDC CImagePreView::SurfaceDC() {
  // An attached dialog takes precedence over a surface made by CreateSurface, which comes back
  // into use after Detach.
  if (dialog_) return dialog_->ItemDC(id_);
  return ownDC_.get();
}

RECT CImagePreView::GetClientRect() const {
  if (dialog_) {
    const RECT r = dialog_->ItemRect(id_);
    // The origin is always 0,0, so the callers below read right and bottom as the width and
    // height.
    return RECT{0, 0, r.right - r.left, r.bottom - r.top};
  }
  if (ownStore_) return RECT{0, 0, ownStore_->Width(), ownStore_->Height()};
  return RECT{0, 0, 0, 0};
}

RECT CImagePreView::GetWindowRect() const {
  const RECT c = GetClientRect();
  const POINT tl = ClientToScreen(POINT{0, 0});
  return RECT{tl.x, tl.y, tl.x + c.right, tl.y + c.bottom};
}

POINT CImagePreView::ClientToScreen(POINT p) const {
  if (!dialog_) return p;
  const RECT r = dialog_->ItemRect(id_);
  return dialog_->ClientToScreen(POINT{p.x + r.left, p.y + r.top});
}

POINT CImagePreView::ScreenToClient(POINT p) const {
  if (!dialog_) return p;
  const RECT r = dialog_->ItemRect(id_);
  const POINT c = dialog_->ScreenToClient(p);
  return POINT{c.x - r.left, c.y - r.top};
}

// Paints immediately through the virtual OnDraw, so the zoom, scroll and result must be final
// before this is called. Without a surface it does nothing.
void CImagePreView::Invalidate(bool) {
  if (plat::HDC dc = SurfaceDC()) OnDraw(dc);
}

void CImagePreView::OnSize() {
  CenterIfSmaller(FALSE);
  Invalidate(true);
}

// Coordinates

void CImagePreView::SetImage(img::CDib* image, BOOL setSize) {
  m_pImage = image;
  if (setSize && image) {
    m_sizeImage = SIZE{image->GetWidth(), image->GetHeight()};
    // This equals the zoomed size at 10000; at another zoom it holds until a zoom call such as
    // SetZoom or ZoomToFit computes it again.
    m_sizeZoomed = m_sizeImage;
  }
}

int CImagePreView::ZoomedToImage(int v) const {
  const double r = v / Z();
  // The cast cuts towards zero, which would put points just left of the image into pixel 0. Taking
  // off 0.99 rounds them down instead: at zoom 20000, -1 gives -0.5 - 0.99 = -1.49 and so -1,
  // while 3 gives 1.
  return v > 0 ? int(r) : int(r - 0.99);
}

int CImagePreView::ImageToZoomed(int v) const {
  const double r = v * Z();
  return v > 0 ? int(r) : int(r - 0.99);
}

void CImagePreView::ZoomedToImage(POINT* points, int count) const {
  for (int i = 0; i < count; ++i) points[i] = POINT{ZoomedToImage(points[i].x), ZoomedToImage(points[i].y)};
}

void CImagePreView::ImageToZoomed(POINT* points, int count) const {
  for (int i = 0; i < count; ++i) points[i] = POINT{ImageToZoomed(points[i].x), ImageToZoomed(points[i].y)};
}

// Moves a zoomed position back to the start of the image pixel that holds it, so that scrolling
// does not begin inside an enlarged pixel. At zoom 40000, 10 / 4 = 2.5 falls to pixel 2, which
// starts at 8.
int CImagePreView::Snap(int v) const { return int(std::ceil(std::floor(v / Z()) * Z())); }

POINT CImagePreView::GetScrollOrigin() const {
  const RECT c = GetClientRect();
  POINT o = m_ptScroll;
  // An axis shorter than the pane is centred by a negative origin, whatever m_ptScroll holds. A
  // zoomed width of 100 in a pane of 300 gives -100, so client x 100 is the image's left edge.
  if (m_sizeZoomed.cx < c.right) o.x = -((c.right - m_sizeZoomed.cx) / 2);
  if (m_sizeZoomed.cy < c.bottom) o.y = -((c.bottom - m_sizeZoomed.cy) / 2);
  return POINT{Snap(o.x), Snap(o.y)};
}

void CImagePreView::ClientToZoomed(POINT& p) const {
  const POINT o = GetScrollOrigin();
  p.x += o.x;
  p.y += o.y;
}

void CImagePreView::AddScrollPosition(RECT& r) const {
  const POINT o = GetScrollOrigin();
  r = RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

POINT CImagePreView::ImageToClient(POINT p) const {
  ImageToZoomed(&p, 1);
  const POINT o = GetScrollOrigin();
  return POINT{p.x - o.x, p.y - o.y};
}

void CImagePreView::ImageToClientRect(RECT& r) const {
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ImageRectToClient(a, b);
  r = RECT{a.x, a.y, b.x, b.y};
}

void CImagePreView::ImageRectToClient(POINT& a, POINT& b, const POINT* origin) const {
  const POINT o = origin ? *origin : GetScrollOrigin();
  ImageToZoomed(&a, 1);
  ImageToZoomed(&b, 1);
  a = POINT{a.x - o.x, a.y - o.y};
  b = POINT{b.x - o.x, b.y - o.y};
}

// The order matters: each conversion expects the coordinates the previous one yields. The result
// is not limited to the image and can be negative or past its end.
void CImagePreView::ScreenToImage(POINT& p) const {
  p = ScreenToClient(p);
  ClientToZoomed(p);
  ZoomedToImage(&p, 1);
}

BOOL CImagePreView::ContainsScreenPoint(POINT s) const {
  const RECT r = GetWindowRect();
  return s.x >= r.left && s.x < r.right && s.y >= r.top && s.y < r.bottom;
}

POINT CImagePreView::GetCenterImagePoint() const {
  const RECT c = GetClientRect();
  POINT p{c.right / 2, c.bottom / 2};
  ClientToZoomed(p);
  ZoomedToImage(&p, 1);
  return p;
}

BOOL CImagePreView::GetColorAt(POINT p, COLORREF* color, BOOL imageCoordinates) const {
  // The colour comes from the page image even while a result is displayed.
  if (!color || !m_pImage) return FALSE;
  if (!imageCoordinates) {
    ClientToZoomed(p);
    ZoomedToImage(&p, 1);
  }
  // Also turns away points in the blank margin around a centred image.
  if (p.x < 0 || p.y < 0 || p.x >= m_pImage->GetWidth() || p.y >= m_pImage->GetHeight()) return FALSE;
  const int bits = m_pImage->GetBitCount();
  if (bits != 8 && bits != 24) return FALSE;
  BYTE pixel[8] = {};
  if (!m_pImage->GetRect(RECT{p.x, p.y, p.x + 1, p.y + 1}, pixel, nullptr)) return FALSE;
  // For 24 bits the three bytes are joined lowest first: 0x10, 0x20, 0x30 give 0x302010. For 8
  // bits the byte itself is the value that ValueToColor turns into a colour.
  const int value = bits == 8 ? pixel[0] : (pixel[0] | pixel[1] << 8 | pixel[2] << 16);
  *color = m_pImage->ValueToColor(value);
  return TRUE;
}

// Zoom and scroll

void CImagePreView::RecomputeZoomedSize() {
  // Multiplied in 64 bits because 60000 pixels at zoom 40000 make 2,400,000,000, more than an int
  // holds.
  m_sizeZoomed = SIZE{int(int64_t(m_sizeImage.cx) * m_nZoom / 10000), int(int64_t(m_sizeImage.cy) * m_nZoom / 10000)};
}

BOOL CImagePreView::ZoomToFit() {
  const RECT c = GetClientRect();
  // An empty image or pane counts as success, with the zoom unchanged and nothing drawn; it also
  // keeps zeros out of the divisions below.
  if (m_sizeImage.cx <= 0 || m_sizeImage.cy <= 0 || c.right <= 0 || c.bottom <= 0) return TRUE;
  SIZE z{c.right, c.bottom};
  const double a = double(c.right) / c.bottom, i = double(m_sizeImage.cx) / m_sizeImage.cy;
  // The relatively longer side fills the pane and the other follows from the proportions. A 1200
  // by 600 image in a 300 by 200 pane has 1.5 < 2, so the height becomes 300 / 2 = 150 and the
  // zoom 2500.
  if (a < i) z.cy = int(c.right / i);
  else if (a > i) z.cx = int(i * c.bottom);
  m_sizeZoomed = z;
  // A very narrow page can have its width cut to 0, and then the height supplies the zoom: 10 by
  // 4000 in a 200 by 200 pane gives width 0 and zoom 500.
  m_nZoom = z.cx > 0 ? int(double(z.cx) / m_sizeImage.cx * 10000) : int(double(z.cy) / m_sizeImage.cy * 10000);
  // Below 625 is allowed, but never 0: a page a thousand times longer than the pane still has
  // a zoom to divide by.
  if (m_nZoom < 1) {
    m_nZoom = 1;
    RecomputeZoomedSize();
  }
  CenterIfSmaller(TRUE);
  Invalidate(true);
  return TRUE;
}

void CImagePreView::KeepCentred(POINT keep) {
  // The size comes first because the centring limits the scroll against it; the axes that fit the
  // pane are corrected last, before the redraw.
  RecomputeZoomedSize();
  CenterOnImagePoint(keep);
  CenterIfSmaller(FALSE);
  Invalidate(true);
}

// Must run before m_nZoom changes, since it converts with the current zoom and scroll. A given
// client point ends up at the middle of the pane where the scroll limits allow it, not under its
// old position.
static POINT KeptPoint(const CImagePreView& pane, const POINT* client) {
  if (!client) return pane.GetCenterImagePoint();
  POINT p = *client;
  pane.ClientToZoomed(p);
  pane.ZoomedToImage(&p, 1);
  return p;
}

BOOL CImagePreView::SetZoom(const POINT* client, int zoom) {
  const POINT keep = KeptPoint(*this, client);
  // A zoom of 0 keeps the current one but still applies the limits, so a fitted zoom of 500
  // becomes 625.
  if (zoom != 0) m_nZoom = zoom;
  m_nZoom = std::clamp(m_nZoom, kMinZoom, kMaxZoom);
  KeepCentred(keep);
  return TRUE;
}

BOOL CImagePreView::ZoomIn(const POINT* client, int factor) {
  const POINT keep = KeptPoint(*this, client);
  if (m_nZoom >= kMaxZoom) return FALSE;
  m_nZoom = int(std::min<int64_t>(int64_t(m_nZoom) * factor, kMaxZoom));
  KeepCentred(keep);
  return TRUE;
}

BOOL CImagePreView::ZoomOut(const POINT* client, int divisor) {
  const POINT keep = KeptPoint(*this, client);
  if (m_nZoom <= kMinZoom) return FALSE;
  // A divisor of zero or less leaves the zoom alone, yet the view is still centred on the chosen
  // point and the call returns TRUE.
  m_nZoom = std::max(divisor > 0 ? m_nZoom / divisor : m_nZoom, kMinZoom);
  KeepCentred(keep);
  return TRUE;
}

BOOL CImagePreView::ZoomToRect(RECT r) {
  // The rectangle may have been dragged in any direction.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  AddScrollPosition(r);
  POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ZoomedToImage(p, 2);
  const int w = p[1].x - p[0].x, h = p[1].y - p[0].y;
  // A rectangle that covers no whole image pixel across or down is refused before the zoom or
  // scroll has changed.
  if (w == 0 || h == 0) return FALSE;
  const POINT centre{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
  const RECT c = GetClientRect();
  // The smaller ratio is used so that both sides fit. For a pane of 399 by 299 and a selection of
  // 200 by 100 image pixels these are 20000 and 30000, so the zoom becomes 20000. kMinZoom is not
  // applied here.
  const int zx = int(double(c.right + 1) / w * 10000), zy = int(double(c.bottom + 1) / h * 10000);
  m_nZoom = std::min(std::min(zx, zy), kMaxZoom);
  KeepCentred(centre);
  return TRUE;
}

void CImagePreView::CenterOnImagePoint(POINT p) {
  ImageToZoomed(&p, 1);
  CenterOnZoomedPoint(p);
}

void CImagePreView::CenterOnZoomedPoint(POINT p) {
  const RECT c = GetClientRect();
  // Puts v in the middle but stops at the image's ends: v 500 with a pane of 300 and a zoomed
  // length of 600 gives 350, which is pulled back to 300. An axis shorter than the pane is left to
  // CenterIfSmaller.
  auto axis = [&](int v, int client, int zoomed) {
    int s = v - client / 2;
    if (s < 0) s = 0;
    else if (s + client > zoomed) s = zoomed - client;
    return Snap(s);
  };
  m_ptScroll = POINT{axis(p.x, c.right, m_sizeZoomed.cx), axis(p.y, c.bottom, m_sizeZoomed.cy)};
}

void CImagePreView::CenterIfSmaller(BOOL reset) {
  if (reset) m_ptScroll = POINT{0, 0};
  const RECT c = GetClientRect();
  if (m_sizeZoomed.cx < c.right) m_ptScroll.x = (m_sizeZoomed.cx - c.right) / 2;
  if (m_sizeZoomed.cy < c.bottom) m_ptScroll.y = (m_sizeZoomed.cy - c.bottom) / 2;
}

BOOL CImagePreView::ScrollBy(SIZE& delta) {
  const double z = Z();
  // Cuts the step towards zero to whole image pixels. At zoom 40000, 10 becomes 8, -10 becomes -8
  // and 3 becomes 0. The caller gets this step back in delta, before the limits are applied.
  auto snap = [z](int d) {
    const double n = d > 0 ? std::floor(d / z) : std::ceil(d / z);
    return int(std::ceil(n * z));
  };
  delta = SIZE{snap(delta.cx), snap(delta.cy)};
  const RECT c = GetClientRect();
  auto clamp = [](int v, int client, int zoomed) {
    if (v < 0) v = 0;
    if (v + client > zoomed) v = zoomed - client;
    return v;
  };
  const POINT old = m_ptScroll;
  const POINT next{clamp(old.x + delta.cx, c.right, m_sizeZoomed.cx), clamp(old.y + delta.cy, c.bottom, m_sizeZoomed.cy)};
  if (next.x == old.x && next.y == old.y) return FALSE;
  m_ptScroll = next;
  CenterIfSmaller(FALSE);
  // An axis shorter than the pane needs this second test. With a zoomed length of 100 in 300, the
  // limit turns -100 into -200, CenterIfSmaller restores -100, and nothing has moved.
  if (m_ptScroll.x == old.x && m_ptScroll.y == old.y) return FALSE;
  Invalidate(true);
  return TRUE;
}

// Drawing

void CImagePreView::OnDraw(plat::HDC dc) {
  const RECT client = GetClientRect();
  plat::FillRect(dc, &client, 0xFFFFFF);
  img::CDib* image = m_pResultImage ? m_pResultImage : m_pImage;
  if (!image) return;
  const double z = Z();
  RECT r = client;
  AddScrollPosition(r);
  // Widens the visible part to whole image pixels, so that those cut by the pane's edge are drawn
  // too. At zoom 40000, a span of 10 to 310 becomes 8 to 312.
  r.left = int(std::ceil(std::floor(r.left / z) * z));
  r.top = int(std::ceil(std::floor(r.top / z) * z));
  r.right = int(std::ceil(std::ceil(r.right / z) * z));
  r.bottom = int(std::ceil(std::ceil(r.bottom / z) * z));
  POINT s[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ZoomedToImage(s, 2);
  const int w = image->GetWidth(), h = image->GetHeight();
  // Rounding can leave both ends on one image pixel; the source is then widened by one so that it
  // is not empty.
  if (s[0].x == s[1].x) {
    if (s[1].x < w) ++s[1].x;
    else --s[0].x;
  }
  if (s[0].y == s[1].y) {
    if (s[1].y < h) ++s[1].y;
    else --s[0].y;
  }
  RECT src{std::min(s[0].x, s[1].x), std::min(s[0].y, s[1].y), std::max(s[0].x, s[1].x), std::max(s[0].y, s[1].y)};
  // When the source is cut at the image's border, the target edge is computed again from the same
  // pixel; otherwise the picture would be stretched over the margin.
  if (src.left < 0) src.left = 0, r.left = ImageToZoomed(0);
  if (src.top < 0) src.top = 0, r.top = ImageToZoomed(0);
  if (src.right > w) src.right = w, r.right = ImageToZoomed(w);
  if (src.bottom > h) src.bottom = h, r.bottom = ImageToZoomed(h);
  if (r.right <= r.left || r.bottom <= r.top || src.right <= src.left || src.bottom <= src.top) return;
  r = RECT{r.left - m_ptScroll.x, r.top - m_ptScroll.y, r.right - m_ptScroll.x, r.bottom - m_ptScroll.y};
  // The surface is the client area: it clips the drawing.
  image->Draw(dc, src, r, plat::SRCCOPY, 0);
}

void CImagePreView::DrawImageLine(int, int, int, int, int, const PreviewPen*) {}
void CImagePreView::DrawImageEllipse(int, int, int, int, int, const PreviewPen*) {}
void CImagePreView::ClipCursorToPane(BOOL) {}

// Colour operations

void CImagePreView::DeleteResult() {
  // Frees just the image this pane made; a canvas of the area pane is merely no longer shown.
  ownedResult_.reset();
  m_pResultImage = nullptr;
}

std::unique_ptr<img::CDib> CImagePreView::RunOperation(img::CDib& source, const imgops::CColorModifyDataArray& list,
                                                       int kind, COLORREF back, bool indexEngine) {
  const int bits = source.GetBitCount();
  if (bits != 8 && bits != 24) return nullptr;
  const bool full = bits == 24;
  std::unique_ptr<imgops::CColorOperate> engine;
  BOOL ready = FALSE;
  // The index engine exists for 8-bit images; a 24-bit source takes the branches below even when
  // it is asked for.
  if (!full && indexEngine) {
    auto e = std::make_unique<imgops::CColorOperate8BppCngIndex>();
    e->useDestination = kind != 1;
    e->mapUnmatched = kind == 2;
    engine = std::move(e);
    ready = kind == 0 ? engine->Setup(list, &source, 255) : engine->SetupWithColor(list, &source, back);
  } else if (kind == 0) {
    if (full) engine = std::make_unique<imgops::CColorOperate24BppModify>();
    else engine = std::make_unique<imgops::CColorOperate8BppModify>();
    ready = engine->Setup(list, &source, 255);
  } else if (kind == 1) {
    if (full) engine = std::make_unique<imgops::CColorOperate24BppDelete>();
    else engine = std::make_unique<imgops::CColorOperate8BppDelete>();
    ready = engine->SetupWithColor(list, &source, back);
  } else {
    if (full) {
      auto e = std::make_unique<imgops::CColorOperate24BppExtract>();
      e->useDestination = TRUE;
      engine = std::move(e);
    } else {
      auto e = std::make_unique<imgops::CColorOperate8BppExtract>();
      e->useDestination = TRUE;
      engine = std::move(e);
    }
    ready = engine->SetupWithColor(list, &source, back);
  }
  if (!ready) return nullptr;
  plat::CProgressBar bar(ImageCmdText(kind == 1 ? 1556 : 1558), 100, source.GetHeight(), false);
  ui::WaitCursor wait;
  return imgops::RunColorOperation(source, *engine, &bar);
}

namespace {

// Every failure of an operation (memory included) is the operation's FALSE.
template <class F>
std::unique_ptr<img::CDib> Guarded(F f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

BOOL CImagePreView::ApplyPlain(const imgops::CColorModifyDataArray& list, int kind, COLORREF back) {
  // The old result goes first, and the operation reads the page, so repeated calls replace one
  // another instead of adding up.
  DeleteResult();
  if (list.IsEmpty() || !m_pImage) {
    Invalidate(true);
    return FALSE;
  }
  ownedResult_ = Guarded([&] { return RunOperation(*m_pImage, list, kind, back, false); });
  m_pResultImage = ownedResult_.get();
  Invalidate(true);
  return m_pResultImage != nullptr;
}

BOOL CImagePreView::ApplyColorChange(const imgops::CColorModifyDataArray& list) { return ApplyPlain(list, 0, 0); }

BOOL CImagePreView::ApplyColorDelete(const imgops::CColorModifyDataArray& list, COLORREF back) {
  return ApplyPlain(list, 1, back);
}

BOOL CImagePreView::ApplyColorExtract(const imgops::CColorModifyDataArray& list, COLORREF back) {
  return ApplyPlain(list, 2, back);
}

// CImagePreViewEx

CImagePreViewEx::CImagePreViewEx() = default;

CImagePreViewEx::~CImagePreViewEx() {
  // The canvases go first; the pane's own result after them, never twice.
  if (m_pResultImage == m_pOutsideFilled.get() || m_pResultImage == m_pWholeCopy.get()) m_pResultImage = nullptr;
  m_pOutsideFilled.reset();
  m_pWholeCopy.reset();
}

void CImagePreViewEx::DropResult() {
  // The canvases stay allocated so that a later extraction can use them again.
  if (m_pResultImage == m_pOutsideFilled.get() || m_pResultImage == m_pWholeCopy.get()) m_pResultImage = nullptr;
  else DeleteResult();
}

void CImagePreViewEx::OnDraw(plat::HDC dc) {
  // The image is painted first because it fills the whole pane and would cover the outline.
  CImagePreView::OnDraw(dc);
  if (!m_pArea || !(m_pResultImage || m_pImage)) return;
  RECT b{0, 0, 0, 0};
  const CVEditTool* tool = m_pArea->shape;
  switch (m_pArea->shapeKind) {
    case 0:
      m_pArea->GetBoundingRect(&b);
      DrawImageLine(b.left, b.top, b.right, b.top, plat::R2_COPYPEN, nullptr);
      DrawImageLine(b.right, b.top, b.right, b.bottom, plat::R2_COPYPEN, nullptr);
      DrawImageLine(b.right, b.bottom, b.left, b.bottom, plat::R2_COPYPEN, nullptr);
      DrawImageLine(b.left, b.bottom, b.left, b.top, plat::R2_COPYPEN, nullptr);
      break;
    case 3: {
      if (!tool) break;
      const auto& pts = tool->GetPoints();
      // Written as i + 1 < size because size() - 1 would wrap round on an empty list.
      for (size_t i = 0; i + 1 < pts.size(); ++i)
        DrawImageLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, plat::R2_COPYPEN, nullptr);
      if (pts.size() > 2)
        DrawImageLine(pts.back().x, pts.back().y, pts.front().x, pts.front().y, plat::R2_COPYPEN, nullptr);
      break;
    }
    case 1:
    case 2: {
      if (!tool || tool->GetPoints().empty()) break;
      m_pArea->GetUpdateRect(&b);
      const int rx = (b.right - b.left) / 2, ry = (b.bottom - b.top) / 2;
      const POINT first = tool->GetPoints().front();
      // The centre is the first point plus half the size of the update rectangle: a first point of
      // (10,20) and a size of 40 by 30 give the centre (30,35) and radii 20 and 15.
      DrawImageEllipse(first.x + rx, first.y + ry, rx, ry, plat::R2_COPYPEN, nullptr);
      break;
    }
    default: break;
  }
}

void CImagePreViewEx::DrawImageLine(int x1, int y1, int x2, int y2, int rop2, const PreviewPen* pen) {
  plat::HDC dc = SurfaceDC();
  if (!dc) return;
  const RECT c = GetClientRect();
  // ClipLine counts the edges as inside, so a pane 300 wide allows columns 1 to 298, and the
  // second line of a wide pen still fits in column 299.
  const RECT clip{c.left + 1, c.top + 1, c.right - 2, c.bottom - 2};
  POINT a = ImageToClient(POINT{x1, y1}), b = ImageToClient(POINT{x2, y2});
  if (!ClipLine(clip, a.x, a.y, b.x, b.y)) return;
  DrawPenLine(dc, a.x, a.y, b.x, b.y, pen ? *pen : m_penOutline, rop2);
}

void CImagePreViewEx::DrawImageEllipse(int cx, int cy, int rx, int ry, int rop2, const PreviewPen* pen) {
  plat::HDC dc = SurfaceDC();
  if (!dc) return;
  const RECT c = GetClientRect();
  const RECT clip{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
  const POINT centre = ImageToClient(POINT{cx, cy});
  const int zx = ImageToZoomed(rx), zy = ImageToZoomed(ry);
  const RECT box{centre.x - zx, centre.y - zy, centre.x + zx, centre.y + zy};
  // The clip rectangle serves just to skip an ellipse wholly outside; one that is partly visible
  // is drawn whole. Of the pen, the colour alone is used.
  if (box.right <= clip.left || box.left >= clip.right || box.bottom <= clip.top || box.top >= clip.bottom) return;
  plat::DrawEllipse(dc, box, (pen ? *pen : m_penOutline).color, rop2);
}

void CImagePreViewEx::ClipCursorToPane(BOOL clip) {
  if (clip) {
    // The rectangle is taken once, so a pane that moves afterwards needs another call. Passing
    // FALSE releases the cursor.
    const RECT r = GetWindowRect();
    ui::ClipCursor(&r);
  } else {
    ui::ClipCursor(nullptr);
  }
  m_bCursorClipped = clip;
}

// Callers make sure m_pArea is set. A failure returns before the redraw.
BOOL CImagePreViewEx::InArea(const imgops::CColorModifyDataArray& list, int kind, COLORREF back) {
  if (!m_pImage || !m_pAreaImage) return FALSE;
  // Change and delete draw onto a copy of the page, made when no result is shown yet; later calls
  // draw over the result already there.
  if (kind != 2 && !m_pResultImage) {
    ownedResult_ = Guarded([&] { return m_pImage->Duplicate(nullptr); });
    m_pResultImage = ownedResult_.get();
    if (!m_pResultImage) return FALSE;
  }
  std::unique_ptr<img::CDib> converted;
  // An empty list renders the unconverted area image, which puts the original pixels back inside
  // the area.
  if (kind != 2 && list.IsEmpty()) converted = Guarded([&] { return m_pAreaImage->Duplicate(nullptr); });
  else converted = Guarded([&] { return RunOperation(*m_pAreaImage, list, kind, back, true); });
  if (!converted) return FALSE;
  m_pArea->SetClipImage(std::move(converted));
  img::CDib* target = m_pResultImage;
  if (kind == 2) {
    // The flag chooses what surrounds the extracted area: a canvas filled with the background
    // colour, or a copy of the page.
    if (list.m_bModifyOutOfArea) {
      if (!m_pOutsideFilled) {
        m_pOutsideFilled = Guarded([&]() -> std::unique_ptr<img::CDib> {
          auto canvas = m_pImage->CreateCompatible(m_pImage->GetWidth(), m_pImage->GetHeight(), 0, 0, 0, 0);
          if (!canvas) return nullptr;
          std::vector<BYTE> row = RowBuffer(*canvas);
          if (canvas->GetBitCount() == 8) {
            std::fill(row.begin(), row.end(), BYTE(m_pImage->ColorToValue(back)));
          } else {
            for (int x = 0; x < canvas->GetWidth(); ++x) {
              // A 24-bit row stores blue, green, red, so a pure red background, COLORREF 0x0000FF,
              // is written as 0, 0, 255.
              row[size_t(x) * 3] = GetBValue(back);
              row[size_t(x) * 3 + 1] = GetGValue(back);
              row[size_t(x) * 3 + 2] = GetRValue(back);
            }
          }
          for (int y = 0; y < canvas->GetHeight(); ++y)
            if (canvas->WriteLines(row.data(), 1) != 1) return nullptr;
          if (!canvas->EndAccess(1)) return nullptr;
          return canvas;
        });
      }
      target = m_pOutsideFilled.get();
    } else {
      if (!m_pWholeCopy) m_pWholeCopy = Guarded([&] { return m_pImage->Duplicate(nullptr); });
      target = m_pWholeCopy.get();
    }
    if (!target) return FALSE;
  }
  if (!m_pArea->RenderImage(target, nullptr)) return FALSE;
  if (kind == 2) {
    // The pane's own result has to be released while m_pResultImage still points to it; once the
    // canvas is assigned, DropResult would take its canvas branch and leave the old image
    // allocated.
    if (m_pResultImage != target) DropResult();
    m_pResultImage = target;
  }
  Invalidate(true);
  return TRUE;
}

BOOL CImagePreViewEx::ApplyColorChange(const imgops::CColorModifyDataArray& list) {
  if (!m_pArea) {
    // Without an area, an empty list simply brings the page back and counts as success, whereas
    // the base class answers FALSE.
    if (list.IsEmpty()) {
      DeleteResult();
      Invalidate(true);
      return TRUE;
    }
    return CImagePreView::ApplyColorChange(list);
  }
  return InArea(list, 0, 0);
}

BOOL CImagePreViewEx::ApplyColorDelete(const imgops::CColorModifyDataArray& list, COLORREF back) {
  if (!m_pArea) {
    if (list.IsEmpty()) {
      DeleteResult();
      Invalidate(true);
      return TRUE;
    }
    return CImagePreView::ApplyColorDelete(list, back);
  }
  // A rendering that fails is the deletion's FALSE, as it is the change's.
  return InArea(list, 1, back);
}

BOOL CImagePreViewEx::ApplyColorExtract(const imgops::CColorModifyDataArray& list, COLORREF back) {
  if (!m_pArea) {
    // Unlike change and delete, an empty list is passed on to the operation here, and its outcome
    // decides the answer.
    DropResult();
    if (!m_pImage) return FALSE;
    ownedResult_ = Guarded([&] { return RunOperation(*m_pImage, list, 2, back, false); });
    m_pResultImage = ownedResult_.get();
    Invalidate(true);
    return m_pResultImage != nullptr;
  }
  return InArea(list, 2, back);
}

}  // namespace kelda

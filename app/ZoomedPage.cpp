/*
 * Paints the part of an image that a client rectangle shows and draws vertical marker lines that a
 * second identical call removes. Painting goes from client to image coordinates, trims to the
 * image, then scales what is left back up for the blit. A marker goes straight from image to
 * client coordinates and holds a scoped pen, which gives the context its old state back on
 * leaving.
 */
#include "app/ZoomedPage.h"

#include <algorithm>
#include <cmath>

#include "app/ZoomView.h"
#include "image/Dib.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Lines.h"

namespace kelda {
namespace {
constexpr int kPsSolid = 0;
}  // namespace

XorPen::XorPen(plat::HDC dc, int width, COLORREF color) : dc_(dc), pen_(plat::CreatePen(kPsSolid, width, color)) {
  if (!dc_ || !pen_) return;
  old_ = plat::SelectObject(dc_, pen_.get());
  oldRop_ = plat::SetROP2(dc_, plat::R2_NOTXORPEN);
}

XorPen::~XorPen() {
  if (!dc_ || !pen_) return;
  plat::SetROP2(dc_, oldRop_);
  // The old pen must be back before pen_ is destroyed after this body, since GDI cannot properly
  // delete a selected pen.
  plat::SelectObject(dc_, old_);
}

void XorPen::Line(int x1, int y1, int x2, int y2) {
  plat::MoveToEx(dc_, x1, y1, nullptr);
  plat::LineTo(dc_, x2, y2);
}

RECT DrawZoomedPage(const CZoomView& view, plat::HDC dc, img::CDib* dib, const RECT& clip) {
  if (!dib) {
    plat::FillRect(dc, &clip, RGB(255, 255, 255));
    return RECT{0, 0, 0, 0};
  }
  const SIZE size = view.GetImageSize();
  const double z = view.GetZoom();
  const RECT zr = view.ClientToZoomedRect(clip);
  // Rounding outward keeps partly visible pixels: at zoom 4, zoomed 3 to 10 becomes image 0 to 3.
  RECT image{static_cast<LONG>(std::floor(zr.left / z)), static_cast<LONG>(std::floor(zr.top / z)),
             static_cast<LONG>(std::ceil(zr.right / z)), static_cast<LONG>(std::ceil(zr.bottom / z))};
  if (image.right <= image.left) ++image.right;
  if (image.bottom <= image.top) ++image.bottom;
  const RECT c{std::max<LONG>(image.left, 0), std::max<LONG>(image.top, 0), std::min<LONG>(image.right, size.cx),
               std::min<LONG>(image.bottom, size.cy)};
  // Any trimming means part of the clip lies off the image, so the background goes down first and
  // the page covers its share.
  if (c.left != image.left || c.top != image.top || c.right != image.right || c.bottom != image.bottom)
    plat::FillRect(dc, &clip, plat::GetSysColor(plat::COLOR_APPWORKSPACE));
  if (c.right <= c.left || c.bottom <= c.top) return RECT{0, 0, 0, 0};
  POINT p[2] = {{c.left, c.top}, {c.right, c.bottom}};
  view.ImageToZoomed(p, 2);
  const POINT off = view.GetDrawingOffset();
  dib->Draw(dc, c, RECT{p[0].x + off.x, p[0].y + off.y, p[1].x + off.x, p[1].y + off.y}, plat::SRCCOPY, 0);
  return c;
}

void DrawColumnLine(const CZoomView& view, plat::HDC dc, int x, SIZE client, COLORREF color) {
  const int width = std::max(1, static_cast<int>(view.GetZoom()));
  POINT p{x, 0};
  view.ImageToZoomed(&p, 1);
  const int cx = p.x - view.GetScrollOrigin().x;
  if (cx < 0 || cx >= client.cx) return;
  XorPen pen(dc, width, color);
  if (!pen.Ok()) return;
  // A wide pen is centred on its line, hence the half-width shift: at zoom 4 the line runs at cx +
  // 2.
  pen.Line(cx + width / 2, 0, cx + width / 2, client.cy);
}

}  // namespace kelda

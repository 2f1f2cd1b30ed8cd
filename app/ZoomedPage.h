// Drawing a chart page in a zoom view and the marks drawn over it: the page at the view's zoom
// and scroll position, and lines drawn with R2_NOTXORPEN, so that drawing one twice leaves the
// picture as it was. Shared by the maintenance window's view and the calibration program's.
#pragma once

#include "platform/core/Types.h"
#include "platform/raster/Pens.h"

namespace img {
class CDib;
}

namespace kelda {

class CZoomView;

// A pen of the crosshair or the column marks, selected with R2_NOTXORPEN until its end.
class XorPen {
 public:
  XorPen(plat::HDC dc, int width, COLORREF color);
  ~XorPen();
  XorPen(const XorPen&) = delete;
  XorPen& operator=(const XorPen&) = delete;
  bool Ok() const { return dc_ && pen_; }
  void Line(int x1, int y1, int x2, int y2);

 private:
  plat::HDC dc_;
  plat::UniquePen pen_;
  plat::HPEN old_ = nullptr;
  int oldRop_ = 0;
};

// Draws `dib` at the view's zoom into `clip` (client coordinates): what lies outside the image in
// the workspace colour, all of it white without a page. -> the image rectangle drawn, empty when
// nothing of the image lies in the clip.
RECT DrawZoomedPage(const CZoomView& view, plat::HDC dc, img::CDib* dib, const RECT& clip);

// The marker of an image column: a line one image pixel wide (at least one) over the client's
// height; nothing when the column lies outside the client.
void DrawColumnLine(const CZoomView& view, plat::HDC dc, int x, SIZE client, COLORREF color);

}  // namespace kelda

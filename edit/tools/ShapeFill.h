#pragma once
// What the filled figures (rectangle, ellipse, circle, polygon) share to show themselves on the
// view: where a drawing lands (origin, client clip, drawable image area), the 24-bit picture of a
// device area that the pixel paths change, the gradient band's table of amounts, and the pixel
// pass of the gradient and frame looks, which asks the figure's own distance test.

#include <functional>
#include <vector>

#include "platform/core/Types.h"
#include "platform/raster/Gdi.h"
#include "platform/raster/Pens.h"

namespace kelda {

class CQUILLARNView;
class CVEditTool;

namespace shapefill {

// Where a figure is drawn: with an image area and a zoom, relative to that area (its top-left
// corner scaled is the origin) and clipped to it; without, at the view's scroll origin and
// zoom, clipped to the client area.
struct Place {
  double zoom = 1.0;
  POINT origin{0, 0};
  RECT clip{0, 0, 0, 0};  // client pixels
  RECT area{0, 0, 0, 0};  // image pixels that can be seen
};
Place PlaceOf(const CQUILLARNView& view, const RECT* imageArea, const double* zoom);
// An image rectangle in client pixels of the place.
RECT ToClient(const CQUILLARNView& view, const RECT& image, const Place& place);
POINT ToClient(const CQUILLARNView& view, POINT image, const Place& place);
RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);
// A length in image pixels taken to device pixels; a positive length is at least 1.
int Scaled(int length, double zoom);

// A device area copied into a memory bitmap and read as a bottom-up 24-bit picture (rows padded to
// 4 bytes, pixels blue, green, red); Write puts it back into the context at the same place.
class Picture {
 public:
  // False when the area is empty or a bitmap cannot be made.
  bool Read(plat::HDC dc, const RECT& area);
  void Write(plat::HDC dc);
  // (x, y) from the area's top-left corner.
  BYTE* At(int x, int y) { return bits_.data() + static_cast<size_t>(height_ - 1 - y) * stride_ + size_t{3} * x; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::vector<BYTE>& Bits() { return bits_; }
  plat::HDC MemoryDC() const { return memory_.get(); }
  plat::HBITMAP Bitmap() const { return bitmap_.get(); }
  BITMAPINFO& Info() { return info_; }

 private:
  RECT area_{0, 0, 0, 0};
  int width_ = 0, height_ = 0;
  size_t stride_ = 0;
  std::vector<BYTE> bits_;
  BITMAPINFO info_{};
  plat::UniqueDC memory_;
  plat::UniqueBitmap bitmap_;
  plat::HBITMAP previous_ = nullptr;

 public:
  ~Picture();
};

// A monochrome mask of a figure: black, the figure drawn filled in white by `draw` on a memory
// context of the mask (white pen and brush, copy mode), client coordinates relative to the mask.
class Mask {
 public:
  template <class Draw>
  bool Make(plat::HDC compatible, int width, int height, Draw draw) {
    if (!Begin(compatible, width, height)) return false;
    draw(dc_.get());
    End();
    return true;
  }
  bool Test(int x, int y) const { return (bitmap_->Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0; }
  plat::HDC DC() const { return dc_.get(); }

 private:
  bool Begin(plat::HDC compatible, int width, int height);
  void End();
  plat::UniqueDC dc_;
  plat::UniqueBitmap bitmap_;
  plat::UniquePen pen_;
  plat::UniqueBrush brush_;
  plat::HBITMAP oldBitmap_ = nullptr;
  plat::HPEN oldPen_ = nullptr;
  plat::HBRUSH oldBrush_ = nullptr;

 public:
  ~Mask();
};

// The amounts of the gradient band by distance from the outline (device pixels): -1 in the frame
// (the first pw entries), then gw entries of the band; t is the transparency value.
std::vector<float> GradientTable(int pw, int gw, int gs, int t, bool reversed);

// The looks of a painted figure that the pixel pass draws.
enum class Look { kGradient, kFrame };

// The pixel pass over `area` (client pixels) of `dc`: the figure's distance test prepared with
// `rect` or `points` (device pixels relative to the area), restricted to `mask` when given.
void PaintPixels(CVEditTool& shape, plat::HDC dc, const RECT& area, const Mask* mask, Look look, double zoom,
                 const RECT* rect, const std::vector<POINT>* points);

// The image point under the mouse cursor.
POINT CursorImagePoint(const CQUILLARNView& view);

// The filled-figure renderer of the ellipse, the circle and the polygon over the bound `b`
// (client pixels): `fill` draws the figure filled on a context, in client pixels less `offset`,
// clipped to `clip`; `rect` or `points` feed the distance test (device pixels relative to b).
struct Figure {
  std::function<void(plat::HDC dc, POINT offset, const RECT& clip)> fill;
  const RECT* rect = nullptr;
  const std::vector<POINT>* points = nullptr;
};
void RenderFilled(CVEditTool& shape, plat::HDC dc, const RECT& b, double zoom, BOOL feedback, const Figure& figure);

}  // namespace shapefill
}  // namespace kelda

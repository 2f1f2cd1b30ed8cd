/*
 * Works out which part of an image is drawn and where it lands, for the printer in PlaceOnPage and
 * for the page-setup sample in PlaceOnPreview. Both treat scale mode 0 as a fit by aspect ratio;
 * the other modes take the image's size from ImagePixelsOnDevice and then settle each axis
 * separately. An axis longer than the page crops the source, a shorter one shrinks the
 * destination. Nothing is kept between calls.
 */
#include "app/PrintLayout.h"

#include <algorithm>

namespace kelda {

namespace {

// The source ends are image pixels; the destination ends are pixels of the surface drawn on.
struct Span {
  int64_t src0, src1, dst0, dst1;
};

// One axis at real size: `size` device pixels of the image on `page` device pixels.
Span RealSizeAxis(int64_t size, int64_t page, int64_t r, int64_t dpi, BOOL centre) {
  // r is positive, so this also keeps the divisions below from dividing by zero.
  if (dpi <= 0) dpi = r;
  if (centre) {
    // Takes the middle of the image. With size 1000, page 600, r 400 and dpi 200, the source runs
    // from 400 to 1600 of the image's 2000 pixels.
    if (size > page) return {r * (size / 2 - page / 2) / dpi, r * (size / 2 + page - page / 2) / dpi, 0, page};
    return {0, size * r / dpi, page / 2 - size / 2, page / 2 + size / 2};
  }
  if (size > page) return {0, page * r / dpi, 0, page};
  return {0, size * r / dpi, 0, size};
}

// Saturates at the 32-bit limits, where a plain cast would wrap to a wrong position.
LONG Clamp(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int64_t ImagePixelsOnDevice(int pixels, int dpi, int resolution, int scaleMode, int percent) {
  // Widened before multiplying so the product cannot overflow an int. 4000 pixels at 400 dpi give
  // 6000 on a 600 dpi device, and 3000 at 50 percent.
  int64_t v = int64_t{dpi} * pixels / PrintResolution(resolution);
  if (scaleMode != 0 && percent != 100 && percent > 0) v = v * percent / 100;
  return v;
}

double PixelsToMillimetres(int64_t pixels, int dpi) {
  if (dpi <= 0) dpi = kDefaultPrintResolution;
  // An inch is 254 tenths of a millimetre, and adding dpi - 1 rounds up: 1001 pixels at 400 dpi
  // are 635.6 tenths, giving 63.6.
  const int64_t tenths = (pixels * 254 + dpi - 1) / dpi;
  return static_cast<double>(tenths) / 10.0;
}

PrintPlacement PlaceOnPage(const PrintLayoutInput& in) {
  const int64_t W = in.pageWidth, H = in.pageHeight;
  const int64_t w = in.imageWidth, h = in.imageHeight;
  PrintPlacement p;
  if (in.scaleMode == 0) {
    p.source = {0, 0, Clamp(w), Clamp(h)};
    p.dest = {0, 0, Clamp(W), Clamp(H)};
    // Leaves before the ratios below divide by an empty height.
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return p;
    const double page = static_cast<double>(W) / static_cast<double>(H);
    const double image = static_cast<double>(w) / static_cast<double>(h);
    // The image is relatively wider than the page, so the width limits it. A square image on a
    // 4000 by 6000 page gets height 4000 and, centred, top 1000. Equal ratios keep the full page
    // set above.
    if (page < image) {
      const int64_t height = static_cast<int64_t>(static_cast<double>(W) / image);
      const int64_t top = in.centre ? H / 2 - height / 2 : 0;
      p.dest = {0, Clamp(top), Clamp(W), Clamp(top + height)};
    } else if (page > image) {
      const int64_t width = static_cast<int64_t>(image * static_cast<double>(H));
      const int64_t left = in.centre ? W / 2 - width / 2 : 0;
      p.dest = {Clamp(left), 0, Clamp(left + width), Clamp(H)};
    }
    return p;
  }
  const int64_t r = PrintResolution(in.resolution);
  const int percent = in.percent > 0 ? in.percent : 100;
  const int64_t Wp = ImagePixelsOnDevice(in.imageWidth, in.dpiX, in.resolution, in.scaleMode, percent);
  const int64_t Hp = ImagePixelsOnDevice(in.imageHeight, in.dpiY, in.resolution, in.scaleMode, percent);
  Span x = RealSizeAxis(Wp, W, r, in.dpiX, in.centre);
  Span y = RealSizeAxis(Hp, H, r, in.dpiY, in.centre);
  // RealSizeAxis converts device pixels back without knowing the percentage, so it is undone here.
  // 2000 pixels at 400 dpi, at 50 percent on a 200 dpi device, cover 500; that converts back to
  // 1000, and this restores 2000.
  if (percent != 100) {
    for (int64_t* v : {&x.src0, &x.src1, &y.src0, &y.src1}) *v = *v * 100 / percent;
  }
  p.source = {Clamp(x.src0), Clamp(y.src0), Clamp(x.src1), Clamp(y.src1)};
  p.dest = {Clamp(x.dst0), Clamp(y.dst0), Clamp(x.dst1), Clamp(y.dst1)};
  return p;
}

}  // namespace kelda

namespace kelda {

namespace {

// One axis of the preview at real size: `size` device pixels of the image on `printable`
// device pixels, shown over the sample's span [p0, p0 + length).
Span PreviewAxis(int64_t size, int64_t printable, int64_t r, int64_t dpi, int64_t image, int64_t p0,
                 int64_t length, BOOL centre, int percent) {
  if (dpi <= 0) dpi = r;
  // Guards the division by printable further down.
  if (printable <= 0) printable = 1;
  auto scaled = [percent](int64_t v) { return percent != 100 ? v * 100 / percent : v; };
  if (size > printable) {
    if (centre)
      return {scaled(r * (size / 2 - printable / 2) / dpi), scaled(r * (printable + size / 2 - printable / 2) / dpi), p0,
              p0 + length};
    return {0, scaled(printable * r / dpi), p0, p0 + length};
  }
  // The whole image is shown, reduced by the ratio of sample to printable area: size 300 of 600
  // over a length of 100 gives 50, centred from p0 + 25.
  const int64_t shown = size * length / printable;
  const int64_t start = centre ? p0 + length / 2 - shown / 2 : p0;
  return {0, image, start, start + shown};
}

}  // namespace

PrintPlacement PlaceOnPreview(const PreviewLayoutInput& in) {
  const int64_t Pw = in.page.right - in.page.left, Ph = in.page.bottom - in.page.top;
  const int64_t w = in.imageWidth, h = in.imageHeight;
  PrintPlacement p;
  p.source = {0, 0, Clamp(w), Clamp(h)};
  p.dest = in.page;
  if (in.scaleMode == 0) {
    if (w <= 0 || h <= 0 || Pw <= 0 || Ph <= 0) return p;
    const double page = static_cast<double>(Pw) / static_cast<double>(Ph);
    const double image = static_cast<double>(w) / static_cast<double>(h);
    // Direct output is previewed from the top-left corner even if centring is still set.
    const bool centre = in.centre && !in.direct;
    if (page < image) {
      const int64_t height = static_cast<int64_t>(static_cast<double>(Pw) / image);
      const int64_t top = in.page.top + (centre ? Ph / 2 - height / 2 : 0);
      p.dest = {in.page.left, Clamp(top), in.page.right, Clamp(top + height)};
    } else if (page > image) {
      const int64_t width = static_cast<int64_t>(image * static_cast<double>(Ph));
      const int64_t left = in.page.left + (centre ? Pw / 2 - width / 2 : 0);
      p.dest = {Clamp(left), in.page.top, Clamp(left + width), in.page.bottom};
    }
    return p;
  }
  const int64_t r = PrintResolution(in.resolution);
  const int percent = in.percent > 0 ? in.percent : 100;
  const int64_t Wp = ImagePixelsOnDevice(in.imageWidth, in.dpiX, in.resolution, in.scaleMode, percent);
  const int64_t Hp = ImagePixelsOnDevice(in.imageHeight, in.dpiY, in.resolution, in.scaleMode, percent);
  const Span x = PreviewAxis(Wp, in.printableWidth, r, in.dpiX, w, in.page.left, Pw, in.centre, percent);
  const Span y = PreviewAxis(Hp, in.printableHeight, r, in.dpiY, h, in.page.top, Ph, in.centre, percent);
  p.source = {Clamp(x.src0), Clamp(y.src0), Clamp(x.src1), Clamp(y.src1)};
  p.dest = {Clamp(x.dst0), Clamp(y.dst0), Clamp(x.dst1), Clamp(y.dst1)};
  return p;
}

}  // namespace kelda

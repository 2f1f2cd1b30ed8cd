// The shared drawing of the filled figures, and the shape base's pixel blends and its area
// compositor.

#include "edit/tools/ShapeFill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/VEditTool.h"
#include "platform/ui/Window.h"

namespace kelda {
namespace shapefill {

// Rectangles that do not meet give one with swapped sides, which IsEmpty detects: 0 to 10 and 20
// to 30 become left 20, right 10.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// A positive length never vanishes at a small zoom: 3 at 0.25 is 0.75, cut to 0 and raised to 1.
// Zero stays 0, so no pen remains no pen.
int Scaled(int length, double zoom) {
  if (length <= 0) return 0;
  return std::max(1, static_cast<int>(length * zoom));
}

// The zoom is settled first because the conversions below use it. Without an image area, the
// visible client area is taken back through the zoomed page to image pixels, which tells what part
// of the image is in view.
Place PlaceOf(const CQUILLARNView& view, const RECT* imageArea, const double* zoom) {
  Place place;
  place.zoom = zoom ? *zoom : view.GetZoom();
  if (imageArea) {
    POINT o{imageArea->left, imageArea->top};
    view.ImageToZoomed(&o, 1, &place.zoom);
    place.origin = o;
    POINT a{imageArea->left, imageArea->top}, b{imageArea->right, imageArea->bottom};
    view.ImageToClientRect(&a, &b, &place.origin, &place.zoom);
    place.clip = RECT{a.x, a.y, b.x, b.y};
    place.area = *imageArea;
    return place;
  }
  place.origin = view.GetScrollOrigin();
  place.clip = view.GetClientRect();
  const RECT zoomed = view.ClientToZoomedRect(place.clip);
  POINT corners[2] = {{zoomed.left, zoomed.top}, {zoomed.right, zoomed.bottom}};
  view.ZoomedToImage(corners, 2);
  // The last partly seen pixel counts as seen.
  place.area = RECT{corners[0].x, corners[0].y, corners[1].x + 1, corners[1].y + 1};
  return place;
}

RECT ToClient(const CQUILLARNView& view, const RECT& image, const Place& place) {
  POINT a{image.left, image.top}, b{image.right, image.bottom};
  view.ImageToClientRect(&a, &b, &place.origin, &place.zoom);
  return RECT{a.x, a.y, b.x, b.y};
}

POINT ToClient(const CQUILLARNView& view, POINT image, const Place& place) {
  view.ImageToClientRect(&image, nullptr, &place.origin, &place.zoom);
  return image;
}

// ---- the 24-bit picture of a device area ----

bool Picture::Read(plat::HDC dc, const RECT& area) {
  // Copies the device area into a bitmap of its own, then fetches its pixels into bits_. The
  // pixels are usable only after a true result, which needs every row to have arrived.
  area_ = area;
  width_ = area.right - area.left;
  height_ = area.bottom - area.top;
  if (!dc || width_ <= 0 || height_ <= 0) return false;
  memory_.reset(plat::CreateCompatibleDC(dc));
  bitmap_.reset(plat::CreateCompatibleBitmap(dc, width_, height_));
  if (!memory_ || !bitmap_) return false;
  previous_ = plat::SelectObject(memory_.get(), bitmap_.get());
  plat::BitBlt(memory_.get(), 0, 0, width_, height_, dc, area.left, area.top, plat::SRCCOPY);
  // Rows of a 24-bit DIB are padded to four bytes: a width of 5 takes 15 bytes, rounded up to 16.
  // CompositeArea repeats this formula and must agree with it.
  stride_ = (static_cast<size_t>(width_) * 3 + 3) & ~size_t{3};
  bits_.assign(stride_ * static_cast<size_t>(height_), 0);
  info_ = BITMAPINFO{};
  info_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info_.bmiHeader.biWidth = width_;
  info_.bmiHeader.biHeight = height_;
  info_.bmiHeader.biPlanes = 1;
  info_.bmiHeader.biBitCount = 24;
  info_.bmiHeader.biCompression = BI_RGB;
  return plat::GetDIBits(memory_.get(), bitmap_.get(), 0, static_cast<UINT>(height_), bits_.data(), &info_,
                         plat::DIB_RGB_COLORS) == height_;
}

// bits_ replaces what the bitmap holds, so anything drawn on the bitmap itself would be lost here;
// CompositeArea blits such results directly.
void Picture::Write(plat::HDC dc) {
  if (!memory_ || !bitmap_) return;
  plat::SetDIBits(memory_.get(), bitmap_.get(), 0, static_cast<UINT>(height_), bits_.data(), &info_,
                  plat::DIB_RGB_COLORS);
  plat::BitBlt(dc, area_.left, area_.top, width_, height_, memory_.get(), 0, 0, plat::SRCCOPY);
}

Picture::~Picture() {
  if (memory_ && previous_) plat::SelectObject(memory_.get(), previous_);
}

// ---- the mask ----

bool Mask::Begin(plat::HDC compatible, int width, int height) {
  // The mask is a one-bit picture, white inside the figure and black outside. A bitmap created
  // without bits has undefined content, hence the black fill before the white pen and brush go in.
  if (width <= 0 || height <= 0) return false;
  dc_.reset(plat::CreateCompatibleDC(compatible));
  bitmap_.reset(plat::CreateBitmap(width, height, 1, 1, nullptr));
  pen_.reset(plat::CreatePen(plat::PS_INSIDEFRAME, 1, RGB(255, 255, 255)));
  brush_.reset(plat::CreateSolidBrush(RGB(255, 255, 255)));
  if (!dc_ || !bitmap_ || !pen_ || !brush_) return false;
  oldBitmap_ = plat::SelectObject(dc_.get(), bitmap_.get());
  const RECT all{0, 0, width, height};
  plat::FillRect(dc_.get(), &all, RGB(0, 0, 0));
  oldPen_ = plat::SelectObject(dc_.get(), pen_.get());
  oldBrush_ = plat::SelectObject(dc_.get(), brush_.get());
  plat::SetROP2(dc_.get(), plat::R2_COPYPEN);
  return true;
}

// Clearing both fields makes a second call, as from the destructor, do nothing. The bitmap stays
// selected, so the finished mask can still be read through its DC.
void Mask::End() {
  if (oldPen_) plat::SelectObject(dc_.get(), oldPen_);
  if (oldBrush_) plat::SelectObject(dc_.get(), oldBrush_);
  oldPen_ = nullptr;
  oldBrush_ = nullptr;
}

Mask::~Mask() {
  End();
  if (dc_ && oldBitmap_) plat::SelectObject(dc_.get(), oldBitmap_);
}

// ---- the gradient band ----

std::vector<float> GradientTable(int pw, int gw, int gs, int t, bool reversed) {
  return CVEdit::GradientTable(pw, gw, gs, t, reversed);
}

// ---- the pixel pass ----

namespace {

// Blue comes first, as in the pixels of a 24-bit DIB.
void Bytes(COLORREF c, BYTE out[3], bool invert) {
  out[0] = GetBValue(c);
  out[1] = GetGValue(c);
  out[2] = GetRValue(c);
  if (invert)
    for (int i = 0; i < 3; ++i) out[i] = static_cast<BYTE>(255 - out[i]);
}

void Put(BYTE* p, const BYTE c[3]) { p[0] = c[0], p[1] = c[1], p[2] = c[2]; }

// The channels are compared one by one: with t = 10 and a key value of 200, 190 to 210 passes, and
// all three must pass.
bool NearKey(const BYTE* p, const BYTE key[3], int t) {
  return std::abs(p[0] - key[0]) <= t && std::abs(p[1] - key[1]) <= t && std::abs(p[2] - key[2]) <= t;
}

}  // namespace

// Recolours a copy of the area by each pixel's distance from the outline: near pixels take the
// frame colour or the gradient, the others the fill. The device is written only at the end, so the
// early returns leave its pixels alone.
void PaintPixels(CVEditTool& shape, plat::HDC dc, const RECT& area, const Mask* mask, Look look, double zoom,
                 const RECT* rect, const std::vector<POINT>* points) {
  CVEdit* owner = shape.GetOwner();
  if (!owner || !owner->view || !dc) return;
  owner->UpdateDrawColors(FALSE);
  Picture picture;
  if (!picture.Read(dc, area)) return;
  const bool transparent = owner->IsTransparent() != FALSE;
  // Both flags are reduced to 0 or 1 first, so two different nonzero values count as equal.
  const bool negativeDiffers = (owner->view->GetPageNegativeFlag() ? 1 : 0) != (owner->negativeState ? 1 : 0);
  const bool invert = transparent && owner->fillMode != 1 && negativeDiffers;
  BYTE fill[3], frame[3], back[3];
  Bytes(owner->foreColor, fill, invert);
  Bytes(owner->frameColor, frame, invert);
  Bytes(owner->backColor, back, false);
  const int pw = Scaled(shape.GetPenWidth(), zoom);
  const int gw = Scaled(owner->gradientWidth, zoom);
  const int gs = Scaled(owner->gradientFlatWidth, zoom);
  const int t = owner->transparencyValue;
  // The opacity of the fill: a transparency of 25 gives 0.75.
  const float full = 1.0f - static_cast<float>(t) / 100.0f;
  const bool reversed = owner->IsGradientReversed() != FALSE;
  std::vector<float> table;
  if (look == Look::kGradient) table = GradientTable(pw, gw, gs, t, reversed);
  // A gradient extends past the pen, so its distance test has to reach to the end of the band.
  const int tolerance = look == Look::kGradient ? pw + gw : pw;
  if (!shape.PrepareDistanceTest(tolerance, rect, points)) return;
  // The blend of the fill mode, on the inverted pixel when the page's negative state changed.
  void (CVEditTool::*blend)(BYTE*, const BYTE*, float) const =
      owner->fillMode == 2 ? (negativeDiffers ? &CVEditTool::BlendPixelNegative : &CVEditTool::BlendPixel)
                           : (negativeDiffers ? &CVEditTool::DarkenPixelNegative : &CVEditTool::DarkenPixel);
  const int width = picture.Width(), height = picture.Height();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (mask && !mask->Test(x, y)) continue;
      BYTE* p = picture.At(x, y);
      double d2 = 0;
      const bool near = shape.IsNearOutline(x, y, &d2) != FALSE;
      if (look == Look::kGradient) {
        if (near) {
          // The distance, cut to whole pixels, is the table index: d2 = 30 gives 5. Distances past
          // the end use the last entry. A negative entry stands for the frame, which is painted
          // opaque instead of blended.
          const size_t i = std::min(table.size() - 1, static_cast<size_t>(std::sqrt(d2)));
          if (table[i] < 0)
            Put(p, frame);
          else
            (shape.*blend)(p, fill, table[i]);
        } else if (reversed) {
          (shape.*blend)(p, fill, full);
        }
        // Beyond the band a plain gradient leaves the page as it is; only a reversed one fills the
        // middle.
        continue;
      }
      if (near) {
        Put(p, frame);
      } else if (!transparent) {
        Put(p, fill);
      } else if (owner->fillMode == 1) {
        // In this mode t is a colour tolerance, not an opacity: pixels near the background colour
        // are replaced outright.
        if (NearKey(p, back, t)) Put(p, fill);
      } else {
        (shape.*blend)(p, fill, full);
      }
    }
  }
  // The edge tables serve IsNearOutline, so they can go only after the last pixel.
  shape.FreeEdgeTables();
  picture.Write(dc);
}

POINT CursorImagePoint(const CQUILLARNView& view) {
  const POINT client = view.ScreenToClient(ui::CursorPos());
  return view.ClientToImage(client.x, client.y);
}

// Picks one of three ways: PaintPixels for a gradient or a frame, direct drawing for an opaque or
// reversible fill, and CompositeArea for a transparent fill without a frame. Reversible feedback
// takes the direct way, because pixels written back from a copy could not be undone by drawing
// again.
void RenderFilled(CVEditTool& shape, plat::HDC dc, const RECT& b, double zoom, BOOL feedback, const Figure& figure) {
  CVEdit* owner = shape.GetOwner();
  if (!owner || !owner->view || !dc) return;
  const bool xorMode = shape.GetOutlineRop(feedback) == plat::R2_NOTXORPEN;
  const bool transparent = owner->IsTransparent() != FALSE;
  const bool negativeDiffers = (owner->view->GetPageNegativeFlag() ? 1 : 0) != (owner->negativeState ? 1 : 0);
  const int width = b.right - b.left, height = b.bottom - b.top;
  // Shifts the figure so that pixel (0, 0) of the mask stands for (b.left, b.top) on the device.
  const POINT offset{b.left, b.top};
  const RECT maskClip{0, 0, width, height};
  auto makeMask = [&](Mask& mask) {
    return mask.Make(dc, width, height, [&](plat::HDC maskDC) { figure.fill(maskDC, offset, maskClip); });
  };
  const bool gradient = transparent && owner->IsGradient() && owner->fillMode != 1 && !xorMode;
  const bool frame = !gradient && owner->HasFrame() && shape.GetPenWidth() > 0 && !xorMode;
  if (gradient || frame) {
    if (gradient && shape.GetPenWidth() == 0 && owner->gradientWidth == 0) return;
    Mask mask;
    if (!makeMask(mask)) return;
    PaintPixels(shape, dc, b, &mask, gradient ? Look::kGradient : Look::kFrame, zoom, figure.rect, figure.points);
    return;
  }
  if (!transparent || xorMode) {
    const int oldRop = plat::SetROP2(dc, shape.GetOutlineRop(feedback));
    owner->UpdateDrawColors(feedback);
    plat::UniquePen pen(plat::CreatePen(plat::PS_SOLID, 1, owner->foreColor));
    plat::UniqueBrush brush(plat::CreateSolidBrush(owner->foreColor));
    {
      plat::CSelectObject<plat::HPEN> holdPen(dc, pen.get());
      plat::CSelectObject<plat::HBRUSH> holdBrush(dc, brush.get());
      figure.fill(dc, POINT{0, 0}, b);
    }
    if (oldRop) plat::SetROP2(dc, oldRop);
    return;
  }
  if (width <= 0 || height <= 0) return;
  owner->UpdateDrawColors(feedback);
  Mask mask;
  if (!makeMask(mask)) return;
  shape.CompositeArea(dc, mask.DC(), b.left, b.top, b.right, b.bottom, owner->fillMode, negativeDiffers);
}

}  // namespace shapefill

// ---- the shape base's blends and compositor ----

namespace {

BYTE Clamp(double v) { return static_cast<BYTE>(std::clamp(std::trunc(v), 0.0, 255.0)); }

// Moves p towards c by the share amount: 200 towards 100 at 0.5 gives 150. An amount of 0 keeps p
// and 1 gives c.
double Blend(int p, int c, float amount) { return p - std::trunc((p - c) * static_cast<double>(amount)); }

// Acts like a colour filter over the page: at amount 1 the result is about p * c / 255. A c of 255
// changes nothing, and a c of 0 takes 200 at 0.5 down to 100.
double Darken(int p, int c, float amount) {
  return p - std::trunc((1.0 - c / 255.0) * (p * static_cast<double>(amount)));
}

}  // namespace

void CVEditTool::BlendPixel(BYTE* pixel, const BYTE* color, float amount) const {
  for (int i = 0; i < 3; ++i) pixel[i] = Clamp(Blend(pixel[i], color[i], amount));
}

void CVEditTool::BlendPixelNegative(BYTE* pixel, const BYTE* color, float amount) const {
  // A pixel of 55 becomes 200, blends with 100 at 0.5 to 150 and returns as 105. The callers here
  // invert the colour too: a fill of 100 arrives as 155, and at full amount the pixel ends at 255
  // - 155 = 100, the fill itself.
  for (int i = 0; i < 3; ++i) pixel[i] = static_cast<BYTE>(255 - Clamp(Blend(255 - pixel[i], color[i], amount)));
}

void CVEditTool::DarkenPixel(BYTE* pixel, const BYTE* color, float amount) const {
  for (int i = 0; i < 3; ++i) pixel[i] = Clamp(Darken(pixel[i], color[i], amount));
}

void CVEditTool::DarkenPixelNegative(BYTE* pixel, const BYTE* color, float amount) const {
  // Darkening the inverted value and inverting back makes the pixel lighter, for amounts between 0
  // and 1.
  for (int i = 0; i < 3; ++i) pixel[i] = static_cast<BYTE>(255 - Clamp(Darken(255 - pixel[i], color[i], amount)));
}

void CVEditTool::MakeNormalizedRect(RECT* out, POINT a, POINT b) const {
  if (!out) return;
  *out = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Lays the foreground colour on the area in one of three ways: replacing the key colour inside a
// mask, blending inside a mask, or doing either over the whole rectangle. Each works on a copy and
// puts the rectangle back in one final step, so a failed allocation leaves the device as it was.
void CVEditTool::CompositeArea(plat::HDC dc, plat::HDC mask, int left, int top, int right, int bottom, int fillMode,
                               BOOL invert) {
  if (!owner_ || !dc) return;
  const int width = right - left, height = bottom - top;
  shapefill::Picture copy;
  if (!copy.Read(dc, RECT{left, top, right, bottom})) return;
  const int t = owner_->transparencyValue;
  float amount = 0.0f;
  if (fillMode != 1 && t < 100) amount = 1.0f - static_cast<float>(t) / 100.0f;
  auto bytes = [](COLORREF c, BYTE out[3], bool inverted) {
    out[0] = GetBValue(c), out[1] = GetGValue(c), out[2] = GetRValue(c);
    if (inverted)
      for (int i = 0; i < 3; ++i) out[i] = static_cast<BYTE>(255 - out[i]);
  };
  auto nearKey = [t](const BYTE* p, const BYTE key[3]) {
    return std::abs(p[0] - key[0]) <= t && std::abs(p[1] - key[1]) <= t && std::abs(p[2] - key[2]) <= t;
  };
  void (CVEditTool::*blend)(BYTE*, const BYTE*, float) const =
      fillMode == 2 ? (invert ? &CVEditTool::BlendPixelNegative : &CVEditTool::BlendPixel)
                    : (invert ? &CVEditTool::DarkenPixelNegative : &CVEditTool::DarkenPixel);
  plat::HDC memory = copy.MemoryDC();
  BYTE back[3], fore[3];
  if (mask && fillMode == 1) {
    // The pixels near the key colour, as a 1-bit picture, kept only inside the figure.
    bytes(owner_->backColor, back, false);
    plat::UniqueDC keyDC(plat::CreateCompatibleDC(dc));
    plat::UniqueBitmap key(plat::CreateBitmap(width, height, 1, 1, nullptr));
    if (!keyDC || !key) return;
    plat::CSelectBitmap holdKey(keyDC.get(), key.get());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) key->SetValue(x, y, nearKey(copy.At(x, y), back) ? 0xFFFFFFu : 0u);
    plat::BitBlt(keyDC.get(), 0, 0, width, height, mask, 0, 0, plat::SRCAND);
    // Cleared where selected, then the foreground colour put there.
    plat::SetBkColor(memory, RGB(0, 0, 0));
    // A one-bit source takes its colours from the target DC: 1 becomes the background colour, 0
    // the text colour. So the first pass ANDs selected pixels with black and the rest with white,
    // which keeps them. The second ORs the foreground colour into the blackened pixels and black
    // into the rest, which again keeps them.
    plat::SetTextColor(memory, RGB(255, 255, 255));
    plat::BitBlt(memory, 0, 0, width, height, keyDC.get(), 0, 0, plat::SRCAND);
    owner_->UpdateDrawColors(FALSE);
    plat::SetBkColor(memory, owner_->foreColor);
    plat::SetTextColor(memory, RGB(0, 0, 0));
    plat::BitBlt(memory, 0, 0, width, height, keyDC.get(), 0, 0, plat::SRCPAINT);
    plat::BitBlt(dc, left, top, width, height, memory, 0, 0, plat::SRCCOPY);
    return;
  }
  if (mask) {
    owner_->UpdateDrawColors(FALSE);
    bytes(owner_->foreColor, fore, invert != FALSE);
    // A second copy is blended because the original in memory is still needed outside the figure.
    // Every pixel of the rectangle is blended here; the mask makes the choice afterwards.
    std::vector<BYTE> blended = copy.Bits();
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < width; ++x) (this->*blend)(blended.data() + row * stride + size_t{3} * x, fore, amount);
    plat::UniqueDC blendDC(plat::CreateCompatibleDC(dc));
    plat::UniqueBitmap blendBitmap(plat::CreateCompatibleBitmap(dc, width, height));
    if (!blendDC || !blendBitmap) return;
    plat::CSelectBitmap holdBlend(blendDC.get(), blendBitmap.get());
    plat::SetDIBits(blendDC.get(), blendBitmap.get(), 0, static_cast<UINT>(height), blended.data(), &copy.Info(),
                    plat::DIB_RGB_COLORS);
    // White outside the figure in the blend, white inside it in the copy: their AND keeps each.
    for (plat::HDC target : {blendDC.get(), memory}) {
      plat::SetBkColor(target, RGB(255, 255, 255));
      plat::SetTextColor(target, RGB(0, 0, 0));
    }
    // Inverted, the mask whitens the blend outside the figure; inverted again, it whitens the copy
    // inside. The second inversion also hands the caller's mask back as it came. White ANDed with
    // a pixel gives that pixel, so the last AND joins both halves.
    plat::BitBlt(mask, 0, 0, width, height, mask, 0, 0, plat::NOTSRCCOPY);
    plat::BitBlt(blendDC.get(), 0, 0, width, height, mask, 0, 0, plat::SRCPAINT);
    plat::BitBlt(mask, 0, 0, width, height, mask, 0, 0, plat::NOTSRCCOPY);
    plat::BitBlt(memory, 0, 0, width, height, mask, 0, 0, plat::SRCPAINT);
    plat::BitBlt(memory, 0, 0, width, height, blendDC.get(), 0, 0, plat::SRCAND);
    plat::BitBlt(dc, left, top, width, height, memory, 0, 0, plat::SRCCOPY);
    return;
  }
  // No mask: the whole rectangle, with the owner's colours as they stand.
  if (fillMode == 1) {
    bytes(owner_->backColor, back, false);
    bytes(owner_->foreColor, fore, false);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE* p = copy.At(x, y);
        if (nearKey(p, back)) p[0] = fore[0], p[1] = fore[1], p[2] = fore[2];
      }
  } else {
    bytes(owner_->foreColor, fore, invert != FALSE);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) (this->*blend)(copy.At(x, y), fore, amount);
  }
  // This path changed the pixel bytes and not the bitmap, so it has to go through Write.
  copy.Write(dc);
}

}  // namespace kelda

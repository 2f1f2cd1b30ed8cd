// The paste's clip on the screen: the drag picture while it is placed or moved (combined with the
// screen by exclusive or, so that drawing it twice restores the screen), the opaque clip and the
// transparent clip, all composed in off-screen bitmaps of the visible part's size and written
// once. A transparent clip with a mask is first kept equal outside its shape to the current
// background value, so that what the screen shows is what the burn-in paints.

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/QUILLARNView.h"
#include "edit/VEditPaste.h"
#include "image/AccessGuard.h"
#include "image/Dib.h"
#include "image/Tile.h"

namespace kelda {

// A memory context with a bitmap of its own selected, both deleted at the end of the scope.
class CVEditPaste::Canvas {
 public:
  Canvas(plat::HDC like, int w, int h, bool monochrome)
      : like_(like), bits_(plat::GetDeviceCaps(like, plat::BITSPIXEL)), w_(w), h_(h), monochrome_(monochrome) {
    dc_.reset(plat::CreateCompatibleDC(like));
    bitmap_.reset(monochrome ? plat::CreateBitmap(w, h, 1, 1, nullptr) : plat::CreateCompatibleBitmap(like, w, h));
    if (dc_ && bitmap_) previous_ = plat::SelectObject(dc_.get(), bitmap_.get());
    selected_ = dc_ && bitmap_;
  }
  ~Canvas() { Deselect(); }
  // Whether this one serves as a new one made with these arguments would.
  bool Fits(plat::HDC like, int w, int h, bool monochrome) const {
    return Ok() && selected_ && like == like_ && plat::GetDeviceCaps(like, plat::BITSPIXEL) == bits_ && w == w_ &&
           h == h_ && monochrome == monochrome_;
  }
  // The bitmap leaves the context, so that it can be selected elsewhere (a bitmap lives in one
  // context at a time); returns it.
  plat::HBITMAP Deselect() {
    if (dc_ && bitmap_ && selected_) plat::SelectObject(dc_.get(), previous_);
    selected_ = false;
    return bitmap_.get();
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  bool Ok() const { return dc_ && bitmap_; }
  plat::HDC dc() const { return dc_.get(); }

 private:
  plat::UniqueDC dc_;
  plat::UniqueBitmap bitmap_;
  plat::HBITMAP previous_ = nullptr;
  bool selected_ = false;
  plat::HDC like_;
  int bits_, w_, h_;
  bool monochrome_;
};

CVEditPaste::~CVEditPaste() = default;

namespace {

// Negates an image for one drawing and back.
class NegatedFor {
 public:
  NegatedFor(img::CDib* dib, bool on) : dib_(on ? dib : nullptr) {
    if (dib_) dib_->ToggleNegative();
  }
  ~NegatedFor() {
    if (dib_) dib_->ToggleNegative();
  }
  NegatedFor(const NegatedFor&) = delete;
  NegatedFor& operator=(const NegatedFor&) = delete;

 private:
  img::CDib* dib_;
};

// A 1-bit clip in a monochrome bitmap: the colours its values 0 and 1 come out as (white and
// black on a page whose value 0 is white), and the raster operations that OR and AND values.
struct MonoColors {
  explicit MonoColors(img::CDib& clip) {
    const COLORREF c = clip.ValueToColor(0);
    const bool zeroWhite = (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) > 3 * 127;
    zero = zeroWhite ? 0xFFFFFF : 0x000000;
    one = zeroWhite ? 0x000000 : 0xFFFFFF;
    // Where value 1 is black, OR of values is AND of bits, and AND of values OR of bits.
    valueOr = zeroWhite ? plat::SRCAND : plat::SRCPAINT;
    valueAnd = zeroWhite ? plat::SRCPAINT : plat::SRCAND;
  }
  COLORREF zero, one;
  DWORD valueOr, valueAnd;
};

bool Meet(const RECT& a, const RECT& b, RECT* out) {
  const RECT m{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (m.left >= m.right || m.top >= m.bottom) return false;
  *out = m;
  return true;
}

}  // namespace

void CVEditPaste::RebuildTransparentOutside() {
  PageState page;
  if (!clip || !mask || !ReadPage(&page) || (page.bitCount != 8 && page.bitCount != 24)) return;
  // The operation's own background value, not the drawing colour (which a negated page inverts).
  const int value = backValue;
  if (clip->GetBackValue() == value) return;
  const COLORREF color = page.dib->ValueToColor(value);
  const int w = clip->GetWidth(), h = clip->GetHeight();
  std::unique_ptr<img::CTile> tile = shape ? shape->CreateTile() : nullptr;
  if (!tile) return;
  const size_t rowBytes = static_cast<size_t>(GetRowBytes(w));
  std::vector<BYTE> fill(rowBytes, 0), rowMask(rowBytes), rowClip(rowBytes), rowTwin(rowBytes), outside(rowBytes);
  if (page.bitCount == 8) {
    std::memset(fill.data(), value & 0xFF, static_cast<size_t>(w));
  } else {
    const BYTE pixel[3] = {BYTE((color >> 16) & 0xFF), BYTE((color >> 8) & 0xFF), BYTE(color & 0xFF)};
    for (int x = 0; x < w; ++x) std::memcpy(&fill[3 * static_cast<size_t>(x)], pixel, 3);
  }
  std::unique_ptr<img::CDib> newClip = clip->CreateCompatible(w, h, 0, 0, 0, 0);
  std::unique_ptr<img::CDib> newTwin = twin ? twin->CreateCompatible(w, h, 0, twin->IsNegative(), 0, 0) : nullptr;
  if (!newClip || (twin && !newTwin)) throw std::bad_alloc();
  {
    img::CAccessGuard endClipOut(*newClip, 0);
    std::unique_ptr<img::CAccessGuard> endTwinOut;
    if (newTwin) endTwinOut = std::make_unique<img::CAccessGuard>(*newTwin, 0);
    if (!clip->BeginAccess(0, 0)) throw std::bad_alloc();
    img::CAccessGuard endClip(*clip, 1);
    if (!mask->BeginAccess(0, 0)) throw std::bad_alloc();
    img::CAccessGuard endMask(*mask, 1);
    std::unique_ptr<img::CAccessGuard> endTwin;
    if (twin) {
      if (!twin->BeginAccess(0, 0)) throw std::bad_alloc();
      endTwin = std::make_unique<img::CAccessGuard>(*twin, 1);
    }
    for (int y = 0; y < h; ++y) {
      if (clip->ReadLines(rowClip.data(), 1) != 1 || mask->ReadLines(rowMask.data(), 1) != 1) throw std::bad_alloc();
      outside = fill;
      tile->AndNotLine(outside.data(), rowMask.data(), w);
      tile->AndLine(rowClip.data(), rowMask.data(), w);
      tile->OrLine(rowClip.data(), outside.data(), w);
      if (newClip->WriteLines(rowClip.data(), 1) != 1) throw std::bad_alloc();
      if (twin) {
        if (twin->ReadLines(rowTwin.data(), 1) != 1) throw std::bad_alloc();
        tile->AndLine(rowTwin.data(), rowMask.data(), w);
        tile->OrLine(rowTwin.data(), outside.data(), w);
        if (newTwin->WriteLines(rowTwin.data(), 1) != 1) throw std::bad_alloc();
      }
    }
    newClip->EndAccess(1);
    if (newTwin) newTwin->EndAccess(1);
  }
  newClip->SetBackValue(value);
  if (newTwin) newTwin->SetBackValue(value);
  EndStripBand();
  clip = std::move(newClip);
  if (newTwin) twin = std::move(newTwin);
}

void CVEditPaste::DrawClip(plat::HDC dc, const RECT* area, const double* zoom, int mode) {
  if (!dc || !clip || !shape || !view) return;
  if (mode == 0 && livePreview != 1) return;
  PageState page;
  if (!ReadPage(&page)) return;
  UpdateDrawColors(TRUE);
  // Kept equal to the key before anything is tested, so that a clip out of view is right too.
  if (mode == 2 && mask) RebuildTransparentOutside();
  const double factor = zoom && *zoom > 0 ? *zoom : view->GetEditZoom();
  RECT bound;
  GetBoundingRect(&bound);
  RECT r = bound, dest;
  const RECT image{0, 0, page.width, page.height};
  if (area) {
    if (!Meet(r, *area, &r) || !Meet(r, image, &r)) return;
    POINT origin{area->left, area->top};
    view->ImageToZoomed(&origin, 1, &factor);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    view->ImageToClientRect(&a, &b, &origin, &factor);
    dest = RECT{a.x, a.y, b.x, b.y};
  } else {
    if (r.bottom <= 0 || r.right <= 0 || r.top >= page.height || r.left >= page.width) return;
    if (!Meet(r, image, &r)) return;
    const RECT zoomed = view->ClientToZoomedRect(view->GetClientRect());
    POINT corners[2] = {{zoomed.left, zoomed.top}, {zoomed.right + 1, zoomed.bottom + 1}};
    view->ZoomedToImage(corners, 2);
    if (!Meet(r, RECT{corners[0].x, corners[0].y, corners[1].x + 1, corners[1].y + 1}, &r)) return;
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    view->ImageToClientRect(&a, &b, nullptr, &factor);
    dest = RECT{a.x, a.y, b.x, b.y};
  }
  const int w = dest.right - dest.left, h = dest.bottom - dest.top;
  if (w < 1 || h < 1) return;
  const RECT src{r.left - bound.left, r.top - bound.top, r.right - bound.left, r.bottom - bound.top};
  const RECT r0{0, 0, w, h};
  const int bits = page.bitCount;
  const bool negated = (page.negative ? 1 : 0) != (negativeState ? 1 : 0);
  const bool mirrorDiffers = IsDrawn() && (page.mirror ? 1 : 0) != (mirrorState ? 1 : 0);

  // The state flips of this drawing, undone (negative first, then mirror) on the way out.
  std::vector<img::CDib*> mirrored, negatedImages;
  if (mirrorDiffers) mirrored = bits == 8 ? std::vector<img::CDib*>{clip.get(), twin.get(), outsideMap.get()}
                                         : std::vector<img::CDib*>{clip.get(), mask.get()};
  if (negated) negatedImages = bits == 8 ? std::vector<img::CDib*>{clip.get(), twin.get(), outsideMap.get()}
                                : bits == 24 ? std::vector<img::CDib*>{clip.get()}
                                             : std::vector<img::CDib*>{clip.get(), mask.get()};
  struct Flips {
    std::vector<img::CDib*>& m;
    std::vector<img::CDib*>& n;
    Flips(std::vector<img::CDib*>& mirror, std::vector<img::CDib*>& negative) : m(mirror), n(negative) {
      for (img::CDib* d : m)
        if (d) d->ToggleMirror();
      for (img::CDib* d : n)
        if (d) d->ToggleNegative();
    }
    ~Flips() {
      for (img::CDib* d : n)
        if (d) d->ToggleNegative();
      for (img::CDib* d : m)
        if (d) d->ToggleMirror();
    }
  } flips(mirrored, negatedImages);
  img::CDib* source = SourceImage(bits);
  const bool callNegated = negated && bits != 8;

  if (mode == 0) {
    // Every pixel of a kept bitmap is overwritten from the screen first, as a new one's would be.
    if (!dragCanvas_ || !dragCanvas_->Fits(dc, w, h, false)) {
      dragCanvas_.reset();
      dragCanvas_ = std::make_shared<Canvas>(dc, w, h, false);
    }
    Canvas& canvas = *dragCanvas_;
    if (!canvas.Ok()) return;
    plat::BitBlt(canvas.dc(), 0, 0, w, h, dc, dest.left, dest.top, plat::SRCCOPY);
    source->Draw(canvas.dc(), src, r0, plat::SRCINVERT, 0);
    const bool copyBack = mask && (bits != 1 || clip->GetBackValue() != 0);
    plat::BitBlt(dc, dest.left, dest.top, w, h, canvas.dc(), 0, 0, copyBack ? plat::SRCCOPY : plat::NOTSRCCOPY);
    return;
  }
  if (mode == 1) {
    DrawOpaque(dc, src, dest, bits, callNegated, true);
    return;
  }
  // Transparent: the background colour left out.
  if (bits != 1) {
    Canvas canvas(dc, w, h, false);
    if (!canvas.Ok()) return;
    source->Draw(canvas.dc(), src, r0, plat::SRCCOPY, mask ? 0 : 1);
    view->DrawTransparentBitmap(dc, dest.left, dest.top, w, h, canvas.Deselect(), 0, 0, backColor, nullptr);
    return;
  }
  Canvas canvas(dc, w, h, true);
  if (!canvas.Ok()) return;
  clip->Draw(canvas.dc(), src, r0, plat::SRCCOPY, 0);
  COLORREF key = backColor;
  if (mask) {
    const MonoColors mono(*clip);
    key = mono.one;
    if (!callNegated && backValue == 0) {
      key = mono.zero;
    } else if (backValue == 1) {
      // The inverted mask puts the background value outside the shape (not negated: value 1 by
      // an OR of values; negated: value 0 by an AND of values).
      NegatedFor inverted(mask.get(), true);
      mask->Draw(canvas.dc(), src, r0, callNegated ? mono.valueAnd : mono.valueOr, 0);
      key = callNegated ? mono.zero : mono.one;
    }
  }
  view->DrawTransparentBitmap(dc, dest.left, dest.top, w, h, canvas.Deselect(), 0, 0, key, nullptr);
}

void CVEditPaste::DrawOpaque(plat::HDC dc, const RECT& src, const RECT& dest, int bits, bool negated, bool ownFlips) {
  const int w = dest.right - dest.left, h = dest.bottom - dest.top;
  const RECT r0{0, 0, w, h};
  img::CDib* source = SourceImage(bits);
  if (!mask) {
    source->Draw(dc, src, dest, plat::SRCCOPY, bits == 1 ? 0 : 1);
    return;
  }
  if (bits == 8) {
    if (!outsideMap) {
      source->Draw(dc, src, dest, plat::SRCCOPY, 1);
      return;
    }
    Canvas a(dc, w, h, false), b(dc, w, h, false), c(dc, w, h, false);
    if (!a.Ok() || !b.Ok() || !c.Ok()) return;
    const COLORREF c0 = source->ValueToColor(0), c1 = source->ValueToColor(1);
    source->Draw(b.dc(), src, r0, plat::SRCCOPY, 0);
    {
      NegatedFor inverted(outsideMap.get(), ownFlips && source == twin.get());
      outsideMap->Draw(c.dc(), src, r0, plat::SRCCOPY, 0);
    }
    plat::BitBlt(a.dc(), 0, 0, w, h, dc, dest.left, dest.top, plat::SRCCOPY);
    view->DrawTransparentBitmap(a.dc(), 0, 0, w, h, c.Deselect(), 0, 0, c1, nullptr);
    view->DrawTransparentBitmap(a.dc(), 0, 0, w, h, b.Deselect(), 0, 0, c0, nullptr);
    plat::BitBlt(dc, dest.left, dest.top, w, h, a.dc(), 0, 0, plat::SRCCOPY);
    return;
  }
  if (bits == 24) {
    Canvas a(dc, w, h, false), b(dc, w, h, false), c(dc, w, h, false);
    if (!a.Ok() || !b.Ok() || !c.Ok()) return;
    clip->Draw(b.dc(), src, r0, plat::SRCCOPY, 0);
    {
      NegatedFor inverted(mask.get(), !negated);
      mask->Draw(c.dc(), src, r0, plat::SRCCOPY, 0);
    }
    plat::BitBlt(a.dc(), 0, 0, w, h, dc, dest.left, dest.top, plat::SRCCOPY);
    view->DrawTransparentBitmap(a.dc(), 0, 0, w, h, c.Deselect(), 0, 0, negated ? 0x000000 : 0xFFFFFF, nullptr);
    view->DrawTransparentBitmap(a.dc(), 0, 0, w, h, b.Deselect(), 0, 0, negated ? 0xFFFFFF : 0x000000, nullptr);
    plat::BitBlt(dc, dest.left, dest.top, w, h, a.dc(), 0, 0, plat::SRCCOPY);
    return;
  }
  Canvas first(dc, w, h, true), second(dc, w, h, true);
  if (!first.Ok() || !second.Ok()) return;
  const MonoColors mono(*clip);
  {
    NegatedFor inverted(mask.get(), true);
    mask->Draw(second.dc(), src, r0, plat::SRCCOPY, 0);
  }
  view->DrawTransparentBitmap(dc, dest.left, dest.top, w, h, second.Deselect(), 0, 0, negated ? mono.zero : mono.one,
                              nullptr);
  clip->Draw(first.dc(), src, r0, plat::SRCCOPY, 0);
  view->DrawTransparentBitmap(dc, dest.left, dest.top, w, h, first.Deselect(), 0, 0, negated ? mono.one : mono.zero,
                              nullptr);
}

}  // namespace kelda

// The text figure's two renderers: the 1-bit mask of its bounding rectangle, set character by
// character along the direction, drawn finally with its background transparent; and the fast
// reversible preview, set in a small cached font and stretched over the box.

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "app/QUILLARNView.h"
#include "edit/VEdit.h"
#include "edit/tools/ShapeFill.h"
#include "edit/tools/VEditToolText.h"
#include "image/DibMono.h"
#include "platform/raster/Lines.h"

namespace kelda {
namespace {

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool EqualRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Normal(RECT r) {
  CQUILLARNView::NormalizeRect(r);
  return r;
}

RGBQUAD Quad(COLORREF c) { return RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0}; }

// A 1-bit bitmap selected into its own memory context.
struct MonoCanvas {
  MonoCanvas(plat::HDC like, int w, int h) : dc(plat::CreateCompatibleDC(like)), bitmap(plat::CreateBitmap(w, h, 1, 1, nullptr)) {
    if (!dc || !bitmap) return;
    plat::SelectObject(dc.get(), bitmap.get());
    // White: every bit set (the same as WHITENESS, without the raster engine).
    std::fill(bitmap->Row(0), bitmap->Row(0) + bitmap->Stride() * bitmap->Height(), BYTE{0xFF});
  }
  ~MonoCanvas() {
    if (dc && font) plat::SelectObject(dc.get(), font);
  }
  bool Ok() const { return dc && bitmap; }
  // Black text on the white, the background left as it is.
  void Text(plat::HFONT f, int x, int y, const char* text, int length) {
    plat::HFONT old = plat::SelectObject(dc.get(), f);
    if (!font) font = old;
    plat::SetBkMode(dc.get(), plat::TRANSPARENT);
    plat::SetTextColor(dc.get(), RGB(0, 0, 0));
    plat::TextOut(dc.get(), x, y, text, length);
  }
  plat::UniqueDC dc;
  plat::UniqueBitmap bitmap;
  plat::HFONT font = nullptr;
};


}  // namespace

COLORREF CVEditToolText::ContrastColor(COLORREF fore) {
  return GetRValue(fore) < 65 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

std::unique_ptr<img::CDibMonoColor> CVEditToolText::RenderTextMask(plat::HDC dc) {
  const std::vector<POINT>& pts = GetPoints();
  if (pts.empty()) return nullptr;
  RECT bound = GetBoundRect();
  if (PageMirror() != textMirror_) bound = Normal(RECT{PageWidth() - bound.left, bound.top, PageWidth() - bound.right, bound.bottom});
  const int width = bound.right - bound.left, height = bound.bottom - bound.top;
  if (width <= 0 || height <= 0) return nullptr;
  const int escapement = reverse_ ? GetLineAngle10(p2_.x, p2_.y, p1_.x, p1_.y) : GetLineAngle10(p1_.x, p1_.y, p2_.x, p2_.y);
  plat::UniqueFont font(MakeFont(static_cast<int>(fontHeight_ * heightScale_), static_cast<int>(fontWidth_ * widthScale_),
                                 escapement, plat::DEFAULT_QUALITY));
  if (!font) return nullptr;
  const COLORREF fore = owner_ ? owner_->foreColor : RGB(0, 0, 0);
  const RGBQUAD palette[2] = {Quad(fore), Quad(ContrastColor(fore))};
  plat::UniqueDC own;
  if (!dc) {
    own.reset(plat::CreateCompatibleDC(nullptr));
    dc = own.get();
  }
  if (!dc) return nullptr;
  try {
    auto mask = std::make_unique<img::CDibMonoColor>();
    if (!mask->Create(width, height, palette, 0, 0, 0, 0, 0, 0)) return nullptr;
    {
      const int block = std::max(1, std::min(height, 256));
      std::vector<BYTE> ones(static_cast<size_t>(mask->GetLineStride()) * block, 0xFF);
      for (int done = 0; done < height; done += block)
        if (!mask->WriteLines(ones.data(), std::min(block, height - done))) return nullptr;
      if (!mask->EndAccess(1)) return nullptr;
    }
    CVEditToolText one(owner_);
    one.text_ = text_;
    one.italic_ = italic_;
    POINT origin = pts[0];
    std::vector<BYTE> rows;
    for (size_t i = 0; i < text_.size();) {
      const size_t n = plat::Utf8SequenceLength(text_, i);
      const char* ch = text_.data() + i;
      i += n;
      SIZE extent{0, 0};
      {
        plat::HFONT old = plat::SelectObject(dc, font.get());
        plat::GetTextExtentPoint32(dc, ch, static_cast<int>(n), &extent);
        plat::SelectObject(dc, old);
      }
      const RECT box = Normal(one.CalcTextFrame(p1_, p2_, origin, extent.cx, extent.cy, side_, reverse_, FALSE, TRUE, 0));
      const POINT corner = one.corners_[0];
      origin = one.nextOrigin_;
      const RECT part = Intersect(box, bound);
      if (IsEmptyRect(part) || IsEmptyRect(box)) continue;
      MonoCanvas canvas(dc, box.right - box.left, box.bottom - box.top);
      if (!canvas.Ok()) return nullptr;
      canvas.Text(font.get(), corner.x - box.left, corner.y - box.top, ch, static_cast<int>(n));
      // The part inside the rectangle, bottom-up rows of the mask's depth, bit 0 the ink.
      const int pw = part.right - part.left, ph = part.bottom - part.top;
      const int stride = mask->LineStrideFor(pw);
      rows.assign(static_cast<size_t>(stride) * ph, 0xFF);
      const plat::CBitmap& bm = *canvas.bitmap;
      const int x0 = part.left - box.left;
      const int shift = x0 & 7;
      const int bytes = (pw + 7) / 8;
      const int64_t srcBytes = bm.Stride();
      for (int y = 0; y < ph; ++y) {
        const BYTE* src = bm.Row(part.top - box.top + y) + (x0 >> 3);
        BYTE* dst = rows.data() + static_cast<size_t>(ph - 1 - y) * stride;
        const int64_t left = srcBytes - (x0 >> 3);
        for (int k = 0; k < bytes; ++k) {
          const unsigned hi = src[k];
          const unsigned lo = k + 1 < left ? src[k + 1] : 0xFF;
          dst[k] = static_cast<BYTE>(shift ? (hi << shift) | (lo >> (8 - shift)) : hi);
        }
        if (pw & 7) dst[bytes - 1] |= static_cast<BYTE>(0xFF >> (pw & 7));
      }
      const RECT at{part.left - bound.left, part.top - bound.top, part.right - bound.left, part.bottom - bound.top};
      if (!mask->PutRect(at, rows.data(), nullptr, 1)) return nullptr;
    }
    return mask;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void CVEditToolText::RenderShape(plat::HDC dc, const RECT* imageArea, const double* zoom, int, BOOL, BOOL feedback) {
  if (GetPoints().empty() || !dc || !owner_ || !owner_->view) return;
  if (GetOutlineRop(feedback) == plat::R2_NOTXORPEN) {
    if (TextPreviewOn()) DrawPreview(dc, imageArea, zoom);
    return;
  }
  DrawFinal(dc, imageArea, zoom, feedback);
}

void CVEditToolText::DrawFinal(plat::HDC dc, const RECT* imageArea, const double* zoom, int feedback) {
  CQUILLARNView* view = owner_->view;
  const img::CDib* page = view->GetCurrentDib();
  const RECT bound = GetBoundRect();
  RECT area = bound;
  if (imageArea) {
    area = Intersect(bound, Normal(*imageArea));
  } else {
    const int w = page ? page->GetWidth() : 0, h = page ? page->GetHeight() : 0;
    if (area.right <= 0 || area.bottom <= 0 || area.top > h || area.left > w) return;
    area = Intersect(area, RECT{0, 0, w, h});
  }
  if (IsEmptyRect(area)) return;
  const shapefill::Place place = shapefill::PlaceOf(*view, imageArea, zoom);
  RECT device = Normal(shapefill::ToClient(*view, area, place));
  if (!imageArea) {
    const RECT client = view->GetClientRect();
    if (IsEmptyRect(Intersect(device, client))) return;
  }
  const int vw = device.right - device.left, vh = device.bottom - device.top;
  if (vw <= 0 || vh <= 0) return;
  UpdateOwnerColors(feedback);
  const COLORREF fore = owner_->foreColor, contrast = ContrastColor(fore);
  if (savedImage_) {
    const RGBQUAD palette[2] = {Quad(fore), Quad(contrast)};
    savedImage_->SetPalette(palette);
  } else {
    savedImage_ = RenderTextMask(ViewDC() ? ViewDC() : dc);
  }
  if (!savedImage_) return;
  const bool mirrored = PageMirror() != textMirror_;
  if (mirrored) savedImage_->ToggleMirror();
  plat::UniqueDC memory(plat::CreateCompatibleDC(dc));
  plat::UniqueBitmap picture(plat::CreateCompatibleBitmap(dc, vw, vh));
  if (memory && picture) {
    {
      plat::CSelectBitmap hold(memory.get(), picture.get());
      const RECT src{area.left - bound.left, area.top - bound.top, area.right - bound.left, area.bottom - bound.top};
      savedImage_->Draw(memory.get(), src, RECT{0, 0, vw, vh}, plat::SRCCOPY, 0);
    }
    view->DrawTransparentBitmap(dc, device.left, device.top, vw, vh, picture.get(), 0, 0, contrast, nullptr);
  }
  if (mirrored) savedImage_->ToggleMirror();
}

void CVEditToolText::DrawPreview(plat::HDC dc, const RECT* imageArea, const double* zoom) {
  CQUILLARNView* view = owner_->view;
  const std::vector<POINT>& pts = GetPoints();
  const float hp = static_cast<float>(heightScale_ * (plat::CountedLength(text_) <= 100 ? 100 : 30));
  const double fy = hp > 0 ? fontHeight_ * heightScale_ / hp : 0;
  const double wp = fy > 0 ? fontWidth_ * widthScale_ / fy : 0;
  // The preview turns as the mask does, so that a reversed text stays in its box.
  const int escapement = reverse_ ? GetLineAngle10(p2_.x, p2_.y, p1_.x, p1_.y) : GetLineAngle10(p1_.x, p1_.y, p2_.x, p2_.y);
  try {
    if (!previewFont_) {
      plat::UniqueFont font(MakeFont(static_cast<int>(hp), static_cast<int>(wp), escapement, plat::PROOF_QUALITY));
      if (!font) return;
      plat::UniqueDC measure(plat::CreateCompatibleDC(dc));
      if (!measure) return;
      const SIZE size = SumOfCharacters(measure.get(), font.get());
      CVEditToolText box(owner_);
      box.text_ = text_;
      box.italic_ = italic_;
      previewBox_ = Normal(box.CalcTextFrame(p1_, p2_, pts[0], size.cx, size.cy, side_, reverse_, TRUE, TRUE, 0));
      previewOrigin_ = POINT{box.corners_[0].x - previewBox_.left, box.corners_[0].y - previewBox_.top};
      previewFont_ = std::move(font);
    }
    const RECT bound = GetBoundRect(), prev = GetPrevRect();
    const int pw = prev.right - prev.left, ph = prev.bottom - prev.top;
    const int bw = previewBox_.right - previewBox_.left, bh = previewBox_.bottom - previewBox_.top;
    // A box without width or height (no text, or characters without width) shows nothing.
    if (pw <= 0 || ph <= 0 || bw <= 0 || bh <= 0) return;
    RECT visible = Intersect(prev, bound);
    if (IsEmptyRect(visible)) return;
    visible = RECT{visible.left - prev.left, visible.top - prev.top, visible.right - prev.left, visible.bottom - prev.top};
    const RECT src{bw * visible.left / pw, visible.top * bh / ph, bw - bw * (pw - visible.right) / pw,
                   bh - bh * (ph - visible.bottom) / ph};
    // The source rectangle covers the whole box on the screen; the image area or the client
    // area then only clips what is drawn of it. Stretching it onto the clipped part instead
    // squeezes the text into what can be seen, away from where the burnt text lands.
    const shapefill::Place place = shapefill::PlaceOf(*view, imageArea, zoom);
    const RECT whole = Normal(shapefill::ToClient(*view, bound, place));
    const RECT device = Intersect(whole, Normal(place.clip));
    const int vw = device.right - device.left, vh = device.bottom - device.top;
    if (vw <= 0 || vh <= 0 || IsEmptyRect(src)) return;
    MonoCanvas t(dc, bw, bh);
    if (!t.Ok()) return;
    t.Text(previewFont_.get(), previewOrigin_.x, previewOrigin_.y, text_.data(), static_cast<int>(text_.size()));
    if (OwnerMirror() != textMirror_) {
      plat::CBitmap& bm = *t.bitmap;
      for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw / 2; ++x) {
          const uint32_t a = bm.GetValue(x, y), b = bm.GetValue(bw - 1 - x, y);
          bm.SetValue(x, y, b);
          bm.SetValue(bw - 1 - x, y, a);
        }
    }
    // Text pixels become NOT(screen XOR foreground), the rest stays: one stretch of the 1-bit
    // text with the text colour NOT foreground and the background black, combined by XOR. Drawn
    // twice it gives the screen back.
    const int ww = whole.right - whole.left, wh = whole.bottom - whole.top;
    plat::HDC from = t.dc.get();
    RECT part = src;
    RECT at = device;
    // A clipped box keeps the whole box's stretch, so that every screen pixel takes the source
    // pixel it has in the whole box. Where the part seen is all the context's bitmap holds of it,
    // the bitmap's edges cut the whole stretch; otherwise the stretch goes into a 1-bit picture of
    // the part seen first, whose edges cut it.
    std::unique_ptr<MonoCanvas> seen;
    const bool surfaceCuts = dc->GetKind() != plat::CDeviceContext::Kind::Printer &&
                             EqualRect(device, Intersect(whole, RECT{0, 0, dc->Width(), dc->Height()}));
    if (surfaceCuts) {
      at = whole;
    } else if (vw != ww || vh != wh) {
      seen = std::make_unique<MonoCanvas>(dc, vw, vh);
      if (!seen->Ok()) return;
      plat::StretchBlt(seen->dc.get(), whole.left - device.left, whole.top - device.top, ww, wh, from, src.left,
                       src.top, src.right - src.left, src.bottom - src.top, plat::SRCCOPY);
      from = seen->dc.get();
      part = RECT{0, 0, vw, vh};
    }
    const COLORREF oldText = plat::SetTextColor(dc, ~owner_->foreColor & 0xFFFFFF);
    const COLORREF oldBack = plat::SetBkColor(dc, RGB(0, 0, 0));
    plat::StretchBlt(dc, at.left, at.top, at.right - at.left, at.bottom - at.top, from, part.left, part.top,
                     part.right - part.left, part.bottom - part.top, plat::SRCINVERT);
    plat::SetTextColor(dc, oldText);
    plat::SetBkColor(dc, oldBack);
  } catch (const std::exception&) {
    // Nothing more is drawn; the contexts and bitmaps go with their holders.
  }
}

}  // namespace kelda

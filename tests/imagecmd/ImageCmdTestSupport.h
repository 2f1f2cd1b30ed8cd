/*
 * Builds images by filling a row buffer, writing it with WriteLines from y = 0 on, and closing
 * with EndAccess(1). The builders return null if Create fails, so a caller that can't rule this
 * out must check. Pixels reads an image back as colours for comparison. RectArea owns a clip image
 * and pastes it into a target on RenderImage; its drawing and mouse handlers do nothing.
 */
#pragma once
// Small page images for the image-command tests, made from a pixel function, and a selected area
// that renders its clip image at its bounds.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "edit/VEdit.h"
#include "image/Dib.h"
#include "image/Dib24Bpp.h"
#include "image/Dib256Color.h"
#include "image/DibMono.h"

namespace imagecmdtest {

inline std::unique_ptr<img::CDib> Full(int w, int h, const std::function<COLORREF(int, int)>& pixel) {
  auto dib = std::make_unique<img::CDib24Bpp>();
  if (!dib->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0)) return nullptr;
  std::vector<BYTE> row(size_t(dib->GetLineStride()) + 4, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF c = pixel(x, y);
      // Stored blue first, the reverse of the argument order of RGB.
      row[size_t(x) * 3] = GetBValue(c);
      row[size_t(x) * 3 + 1] = GetGValue(c);
      row[size_t(x) * 3 + 2] = GetRValue(c);
    }
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// An 8-bit palette image; `index` gives each pixel's palette index.
inline std::unique_ptr<img::CDib> Indexed(int w, int h, const std::vector<COLORREF>& colours,
                                          const std::function<int(int, int)>& index) {
  std::array<RGBQUAD, 256> pal{};
  for (size_t i = 0; i < 256; ++i) {
    // Indexes past the given colours are white, so a short list is enough and nothing is read
    // beyond the vector.
    const COLORREF c = i < colours.size() ? colours[i] : 0xFFFFFF;
    pal[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
  }
  auto dib = std::make_unique<img::CDib256Color>();
  if (!dib->Create(w, h, pal.data(), 0, 0, 0, 0, 0, 0)) return nullptr;
  std::vector<BYTE> row(size_t(dib->GetLineStride()) + 4, 0);
  for (int y = 0; y < h; ++y) {
    // The cast keeps the low byte, so an index of 256 would come out as 0.
    for (int x = 0; x < w; ++x) row[size_t(x)] = BYTE(index(x, y));
    dib->WriteLines(row.data(), 1);
  }
  dib->EndAccess(1);
  return dib;
}

// All pixel bits are 0 and no palette is passed, so use it where the page's kind and size matter
// and not its colours.
inline std::unique_ptr<img::CDib> Mono(int w, int h) {
  auto dib = std::make_unique<img::CDibMono>();
  if (!dib->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0)) return nullptr;
  std::vector<BYTE> row(size_t(dib->GetLineStride()) + 4, 0);
  for (int y = 0; y < h; ++y) dib->WriteLines(row.data(), 1);
  dib->EndAccess(1);
  return dib;
}

// Every pixel's colour, row by row.
inline std::vector<COLORREF> Pixels(img::CDib& dib) {
  std::vector<COLORREF> out;
  const int bits = dib.GetBitCount();
  std::vector<BYTE> row(size_t(dib.GetLineStride()) + 4, 0);
  dib.BeginAccess(0, 0);
  for (int y = 0; y < dib.GetHeight(); ++y) {
    dib.ReadLines(row.data(), 1);
    for (int x = 0; x < dib.GetWidth(); ++x) {
      // 24-bit rows hold blue, green, red. The other branch takes each byte as one palette index,
      // so it fits 8-bit images and not packed 1-bit ones.
      if (bits == 24) out.push_back(RGB(row[size_t(x) * 3 + 2], row[size_t(x) * 3 + 1], row[size_t(x) * 3]));
      else out.push_back(dib.ValueToColor(row[size_t(x)]));
    }
  }
  dib.EndAccess(0);
  return out;
}

// A rectangle area: its clip image is rendered at its bounds into the target.
class RectArea : public kelda::CVEdit {
 public:
  explicit RectArea(RECT bounds, int kind = 0) {
    shape = new kelda::CVEditTool;
    shape->SetBoundRect(bounds);
    shapeKind = kind;
  }
  void SetClipImage(std::unique_ptr<img::CDib> image) override { clip = std::move(image); }
  CVEdit* CreateNext(kelda::CQUILLARNView*) override { return nullptr; }
  BOOL RenderStrip(BYTE*, img::CDib*, RECT) override { return FALSE; }
  BOOL RenderImage(img::CDib* image, const RECT*) override {
    // Set failRender to let a caller meet a failed render. Otherwise the clip lands at the top
    // left corner of the bounds, and its own size decides how far it reaches.
    if (failRender || !clip || !image) return FALSE;
    const RECT b = shape->GetBoundRect();
    return image->Paste(POINT{b.left, b.top}, *clip, nullptr, 0) ? TRUE : FALSE;
  }
  void Draw(plat::HDC, const RECT*, kelda::CQUILLARNView*, BOOL) override {}
  BOOL OnLButtonUp(unsigned, int, int) override { return FALSE; }
  BOOL OnMouseMove(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDown(unsigned, int, int) override { return FALSE; }
  BOOL OnLButtonDblClk(unsigned, int, int) override { return FALSE; }

  std::unique_ptr<img::CDib> clip;
  bool failRender = false;
};

}  // namespace imagecmdtest

// The colour rules and the span painter every operation burns itself in with.

#include <cstring>

#include "edit/VEdit.h"
#include "edit/VEditTool.h"
#include "image/Dib.h"

namespace kelda {

namespace {

// Gives 0 when the page state can't be read; the switches below then take their default branch, so
// colours and row sizes follow the 24-bit rule.
int PageBits(const CVEdit& edit) {
  CVEdit::PageState page;
  return edit.ReadPage(&page) ? page.bitCount : 0;
}

// Inclusive on both sides: key 100 with tolerance 10 accepts 90 to 110, and tolerance 0 needs an
// exact match.
bool Near(int pixel, int key, int tolerance) { return key - tolerance - 1 < pixel && pixel < key + tolerance + 1; }

// Compares the colours behind the two indices, so different indices holding the same colour match
// even at tolerance 0.
bool PaletteMatch(const RGBQUAD* palette, int pixel, int key, int tolerance) {
  const RGBQUAD& p = palette[pixel & 0xFF];
  const RGBQUAD& k = palette[key & 0xFF];
  return Near(p.rgbRed, k.rgbRed, tolerance) && Near(p.rgbGreen, k.rgbGreen, tolerance) &&
         Near(p.rgbBlue, k.rgbBlue, tolerance);
}

void SetBits(BYTE& byte, BYTE mask, bool on) { byte = static_cast<BYTE>(on ? (byte | mask) : (byte & ~mask)); }

}  // namespace

int CVEdit::ColorToPixelValue(img::CDib* image, COLORREF color) const {
  if (!image) return 0;
  switch (PageBits(*this)) {
    // The result is 0 for the colour of palette entry 0 and 255 for another colour or an empty
    // palette; the 1-bit painters just test whether the low byte is non-zero.
    case 1: {
      RGBQUAD entries[256] = {};
      if (image->GetPalette(entries) < 1) return 255;
      return color == RGB(entries[0].rgbRed, entries[0].rgbGreen, entries[0].rgbBlue) ? 0 : 255;
    }
    case 8: return image->ColorToValue(color);
    // A COLORREF keeps blue in bits 16 to 23, which is why FillSpanOn takes its first byte from
    // there.
    default: return static_cast<int>(color);
  }
}

void CVEdit::ReloadPageColors() {
  PageState page;
  if (!ReadPage(&page) || !page.dib) return;
  SetForegroundValue(page.dib->ColorToValue(page.dib->ValueToColor(foreValue)));
  SetBackgroundValue(page.dib->ColorToValue(page.dib->ValueToColor(backValue)));
}

void CVEdit::UpdateRenderColors() {
  PageState page;
  if (!ReadPage(&page) || !page.dib) return;
  // XOR with 0xFFFFFF turns a channel c into 255 - c. It applies when the page's negative state
  // differs from the operation's; 8-bit pages are left out.
  const COLORREF flip = page.bitCount != 8 && (page.negative ? 1 : 0) != (negativeState ? 1 : 0) ? 0xFFFFFF : 0;
  foreColor = page.dib->ValueToColor(foreValue) ^ flip;
  backColor = page.dib->ValueToColor(backValue) ^ flip;
}

// Rows are padded to 4 bytes: 33 pixels take 8 bytes at 1 bit, and 5 pixels take 16 at 24 bits (15
// rounded up).
int CVEdit::GetRowBytes(int w) const {
  switch (PageBits(*this)) {
    case 1: return (w + 31) / 32 * 4;
    case 8: return (w + 3) / 4 * 4;
    default: return (3 * w + 3) / 4 * 4;
  }
}

int CVEdit::GetWordRowBytes(int w) const { return PageBits(*this) == 1 ? (w + 15) / 16 * 2 : (w + 1) / 2 * 2; }

int CVEdit::PixelsToBytes(int n) const { return PageBits(*this) == 1 ? (n + 7) / 8 : n; }

// At 1 bit this is the byte holding pixel x; the caller still needs x mod 8 to find the bit.
int CVEdit::PixelOffsetToBytes(int x) const {
  switch (PageBits(*this)) {
    case 1: return x / 8;
    case 24: return 3 * x;
    default: return x;
  }
}

BOOL CVEdit::FillSpan(int x0, int x1, BYTE* row, RECT strip, int fore, int back, const RGBQUAD* palette) {
  PageState page;
  if (!row || x1 < x0 || !ReadPage(&page)) return TRUE;
  return FillSpanOn(page, x0, x1, row, strip, fore, back, palette);
}

// Both x0 and x1 are painted and count from the row's first pixel. The 24- and 8-bit branches do
// not clip them to the strip, so the caller must keep them inside the row.
BOOL CVEdit::FillSpanOn(const PageState& page, int x0, int x1, BYTE* row, RECT strip, int fore, int back,
                        const RGBQUAD* palette) {
  if (!row || x1 < x0) return TRUE;
  const int tolerance = transparencyValue;
  if (page.bitCount == 24) {
    const BYTE value[3] = {BYTE((fore >> 16) & 0xFF), BYTE((fore >> 8) & 0xFF), BYTE(fore & 0xFF)};
    const BYTE key[3] = {BYTE((back >> 16) & 0xFF), BYTE((back >> 8) & 0xFF), BYTE(back & 0xFF)};
    const bool negativeDiffers = (page.negative ? 1 : 0) != (negativeState ? 1 : 0);
    // transparencyValue has two meanings: in fill mode 1 it is the tolerance around the key
    // colour, otherwise a percentage, so 30 gives an opacity of 0.7.
    const bool blend = transparent && fillMode != 1;
    float opacity = 0;
    BYTE color[3] = {value[0], value[1], value[2]};
    if (blend) {
      opacity = transparencyValue >= 100 ? 0.0f : 1.0f - static_cast<float>(transparencyValue) / 100.0f;
      if (negativeDiffers)
        for (BYTE& c : color) c = static_cast<BYTE>(255 - c);
    }
    for (int x = x0; x <= x1; ++x) {
      BYTE* p = row + 3 * x;
      if (!transparent) {
        std::memcpy(p, value, 3);
      } else if (fillMode == 1) {
        // The pixel's blue, green, red against the key's.
        if (Near(p[0], key[0], tolerance) && Near(p[1], key[1], tolerance) && Near(p[2], key[2], tolerance))
          std::memcpy(p, value, 3);
      } else if (shape) {
        // Mode 2 blends and the remaining modes darken; without a shape the pixels stay as they
        // are.
        if (fillMode == 2) {
          negativeDiffers ? shape->BlendPixelNegative(p, color, opacity) : shape->BlendPixel(p, color, opacity);
        } else {
          negativeDiffers ? shape->DarkenPixelNegative(p, color, opacity) : shape->DarkenPixel(p, color, opacity);
        }
      }
    }
    return TRUE;
  }
  if (page.bitCount == 8) {
    const BYTE value = static_cast<BYTE>(fore & 0xFF);
    if (!transparent) {
      std::memset(row + x0, value, static_cast<size_t>(x1 - x0 + 1));
      return TRUE;
    }
    // Matching needs the palette's colours, so a transparent span without one changes nothing.
    if (!palette) return TRUE;
    for (int x = x0; x <= x1; ++x)
      if (PaletteMatch(palette, row[x], back, tolerance)) row[x] = value;
    return TRUE;
  }
  if (page.bitCount == 1) {
    const bool on = (fore & 0xFF) != 0;
    const int width = strip.right - strip.left;
    const int first = x0 / 8, last = x1 / 8;
    if (first == last) {
      // Both ends share a byte, so the two edge masks are intersected: x0 = 2 and x1 = 5 give 0x3F
      // and 0xFC, together 0x3C, which is bits 2 to 5.
      const BYTE mask = static_cast<BYTE>((0xFF >> (x0 % 8)) & (0xFF << (7 - x1 % 8)));
      SetBits(row[first], mask, on);
      return TRUE;
    }
    SetBits(row[first], static_cast<BYTE>(0xFF >> (x0 % 8)), on);
    // Whole bytes between the edges are set at once, stopping at the strip's width; the last byte
    // then keeps its bits right of x1.
    for (int byte = first + 1; byte < last && byte * 8 < width; ++byte) row[byte] = on ? 0xFF : 0x00;
    if (last * 8 < width) SetBits(row[last], static_cast<BYTE>(0xFF << (7 - x1 % 8)), on);
  }
  return TRUE;
}

}  // namespace kelda

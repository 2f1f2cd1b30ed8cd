#include "platform/raster/Gdi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/raster/Blit.h"

namespace plat {

namespace {

int screenWidth = 1920;
int screenHeight = 1080;
// The classic workspace grey.
COLORREF workspaceColor = RGB(0xAB, 0xAB, 0xAB);
COLORREF highlightColor = RGB(0x00, 0x78, 0xD7);
COLORREF menuColor = RGB(0xF0, 0xF0, 0xF0);
COLORREF buttonFaceColor = RGB(0xF0, 0xF0, 0xF0);

raster::Target TargetOf(HDC dc) {
  return {dc->Surface(), ColorToValue(dc->textColor_), ColorToValue(dc->bkColor_)};
}

// A bitmap of the stand-in's formats, or null when it cannot be made.
HBITMAP NewBitmap(int width, int height, int bitsPixel) {
  if (width <= 0 || height <= 0) return nullptr;
  try {
    return new CBitmap(width, height, bitsPixel);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool IsDevice(HDC dc) { return dc && dc->GetKind() != CDeviceContext::Kind::Memory; }

}  // namespace

void SetScreenSize(int width, int height) {
  screenWidth = std::max(width, 1);
  screenHeight = std::max(height, 1);
}

int GetSystemMetrics(int index) {
  if (index == SM_CXSCREEN) return screenWidth;
  if (index == SM_CYSCREEN) return screenHeight;
  return 0;
}

COLORREF GetSysColor(int index) {
  if (index == COLOR_APPWORKSPACE) return workspaceColor;
  if (index == COLOR_HIGHLIGHT) return highlightColor;
  if (index == COLOR_MENU) return menuColor;
  if (index == COLOR_BTNFACE) return buttonFaceColor;
  return RGB(0xFF, 0xFF, 0xFF);
}

void SetSysColor(int index, COLORREF color) {
  if (index == COLOR_APPWORKSPACE) workspaceColor = color & 0xFFFFFF;
  if (index == COLOR_HIGHLIGHT) highlightColor = color & 0xFFFFFF;
  if (index == COLOR_MENU) menuColor = color & 0xFFFFFF;
  if (index == COLOR_BTNFACE) buttonFaceColor = color & 0xFFFFFF;
}

HDC GetDC(const void*) {
  try {
    return new CDeviceContext(CDeviceContext::Kind::Screen, screenWidth, screenHeight);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int ReleaseDC(const void*, HDC dc) { return DeleteDC(dc); }

HDC CreatePrinterDC(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  try {
    return new CDeviceContext(CDeviceContext::Kind::Printer, width, height);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HDC CreatePrinterDC(CPrinterSink* sink, const PrinterGeometry& g) {
  if (!sink || g.width <= 0 || g.height <= 0) return nullptr;
  HDC dc = CreatePrinterDC(g.width, g.height);
  if (!dc) return nullptr;
  dc->sink_ = sink;
  dc->dpiX_ = g.dpiX;
  dc->dpiY_ = g.dpiY;
  dc->physicalWidth_ = g.physicalWidth;
  dc->physicalHeight_ = g.physicalHeight;
  dc->offsetX_ = g.offsetX;
  dc->offsetY_ = g.offsetY;
  return dc;
}

HDC CreateCompatibleDC(HDC) {
  try {
    return new CDeviceContext(CDeviceContext::Kind::Memory, 1, 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

BOOL DeleteDC(HDC dc) {
  if (!dc) return FALSE;
  delete dc;
  return TRUE;
}

void SetRasterCaps(HDC dc, int caps) {
  if (dc) dc->rasterCaps_ = caps & ~RC_PALETTE;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits) {
  if (planes != 1 || (bitsPixel != 1 && bitsPixel != 32)) return nullptr;
  HBITMAP bitmap = NewBitmap(width, height, static_cast<int>(bitsPixel));
  if (!bitmap || !bits) return bitmap;
  const auto* from = static_cast<const BYTE*>(bits);
  for (int y = 0; y < height; ++y) std::memcpy(bitmap->Row(y), from + y * bitmap->Stride(), bitmap->Stride());
  return bitmap;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if (!dc) return nullptr;
  return NewBitmap(width, height, dc->CompatibleBits());
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (!dc || !header || usage != DIB_RGB_COLORS) return nullptr;
  const int width = header->biWidth;
  const int height = header->biHeight == INT32_MIN ? 0 : std::abs(header->biHeight);
  raster::CDibSource source;
  if ((init & CBM_INIT) && !source.Init(info, bits)) return nullptr;
  HBITMAP bitmap = NewBitmap(width, height, dc->CompatibleBits());
  if (!bitmap || !(init & CBM_INIT)) return bitmap;
  try {
    if (!bitmap->IsMono() && width == source.width_ && height == source.height_) {
      // Same size on colour: the rows as they are read are the bitmap's rows.
      std::vector<uint32_t> line(static_cast<size_t>(width));
      for (int y = 0; y < height; ++y) {
        source.Read(y, 0, width, line.data());
        std::memcpy(bitmap->Row(y), line.data(), line.size() * 4);
      }
      return bitmap;
    }
    const raster::Target target{*bitmap, ColorToValue(dc->textColor_), ColorToValue(dc->bkColor_)};
    raster::Stretch(target, 0, 0, width, height, &source, 0, 0, source.width_, source.height_, SRCCOPY,
                    COLORONCOLOR);
  } catch (const std::bad_alloc&) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

BOOL DeleteObject(HBITMAP bitmap) {
  if (!bitmap || bitmap->SelectedInto() || bitmap->IsStock()) return FALSE;
  delete bitmap;
  return TRUE;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
  if (!dc) return nullptr;
  return dc->Select(bitmap);
}

int SetStretchBltMode(HDC dc, int mode) {
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  const int previous = dc->stretchMode_;
  dc->stretchMode_ = mode;
  return previous;
}

int GetStretchBltMode(HDC dc) { return dc ? dc->stretchMode_ : 0; }

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!dc) return 0xFFFFFFFF;
  const COLORREF previous = dc->textColor_;
  dc->textColor_ = color & 0xFFFFFF;
  return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!dc) return 0xFFFFFFFF;
  const COLORREF previous = dc->bkColor_;
  dc->bkColor_ = color & 0xFFFFFF;
  return previous;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!dc) return 0;
  switch (index) {
    case TECHNOLOGY: return dc->GetKind() == CDeviceContext::Kind::Printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZRES: return dc->Width();
    case VERTRES: return dc->Height();
    case BITSPIXEL: return dc->CompatibleBits();
    case PLANES: return 1;
    case RASTERCAPS: return dc->rasterCaps_;
    case LOGPIXELSX: return dc->dpiX_;
    case LOGPIXELSY: return dc->dpiY_;
    case PHYSICALWIDTH: return dc->physicalWidth_;
    case PHYSICALHEIGHT: return dc->physicalHeight_;
    case PHYSICALOFFSETX: return dc->offsetX_;
    case PHYSICALOFFSETY: return dc->offsetY_;
    default: return 0;
  }
}

DWORD GetObjectType(HDC dc) {
  if (!dc) return 0;
  return IsDevice(dc) ? OBJ_DC : OBJ_MEMDC;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
  if (!dst) return FALSE;
  const bool usesSource = raster::RopUsesSource(rop);
  if (usesSource && !src) return FALSE;
  const bool stretched = width != srcWidth || height != srcHeight;
  if (!(dst->rasterCaps_ & (stretched ? RC_STRETCHBLT : RC_BITBLT))) return FALSE;
  if (dst->sink_) {
    if (!usesSource) {
      if (rop != WHITENESS && rop != BLACKNESS) return FALSE;
      RECT r{x, y, x + width, y + height};
      return dst->sink_->FillRect(r, rop == WHITENESS ? 0xFFFFFF : 0) != 0;
    }
    return dst->sink_->StretchBitmap(x, y, width, height, src->Surface(), xSrc, ySrc, srcWidth,
                                     srcHeight, rop);
  }
  try {
    if (!usesSource) {
      raster::Stretch(TargetOf(dst), x, y, width, height, nullptr, 0, 0, 0, 0, rop, dst->stretchMode_);
      return TRUE;
    }
    const raster::CBitmapSource source(src->Surface(), src->bkColor_);
    raster::Stretch(TargetOf(dst), x, y, width, height, &source, xSrc, ySrc, srcWidth, srcHeight, rop,
                    dst->stretchMode_);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

int StretchDIBits(HDC dst, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!dst || usage != DIB_RGB_COLORS || !(dst->rasterCaps_ & RC_STRETCHDIB)) return 0;
  if (dst->sink_) {
    const int lines = dst->sink_->StretchDIBits(x, y, width, height, xSrc, ySrc, srcWidth, srcHeight,
                                                bits, info, rop);
    if (lines) dst->bands_.push_back({x, y, x + width, y + height});
    return lines;
  }
  try {
    raster::CDibSource source;
    if (!source.Init(info, bits)) return 0;
    // A bottom-up bitmap's source rectangle is measured from its lower-left corner.
    const int top = source.BottomUp() ? source.height_ - ySrc - srcHeight : ySrc;
    raster::Stretch(TargetOf(dst), x, y, width, height, &source, xSrc, top, srcWidth, srcHeight, rop,
                    dst->stretchMode_);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (IsDevice(dst)) dst->bands_.push_back({x, y, x + width, y + height});
  return std::abs(srcHeight);
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  if (!dc || !bitmap || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if ((bpp != 1 && bpp != 24 && bpp != 32) || (bpp == 1 && !bitmap->IsMono())) return 0;
  const bool bottomUp = h.biHeight >= 0;
  const int64_t stride = (int64_t{bitmap->Width()} * bpp + 31) / 32 * 4;
  h.biWidth = bitmap->Width();
  h.biHeight = bottomUp ? bitmap->Height() : -bitmap->Height();
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride * bitmap->Height());
  if (bpp == 1) {
    info->bmiColors[0] = {0, 0, 0, 0};
    (&info->bmiColors[0])[1] = {0xFF, 0xFF, 0xFF, 0};
  }
  if (!bits) return bitmap->Height();
  if (start >= static_cast<UINT>(bitmap->Height())) return 0;
  const int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(bitmap->Height()) - start));
  auto* out = static_cast<BYTE*>(bits);
  for (int i = 0; i < count; ++i) {
    // Line i of the output is line start + i counted from the bitmap's bottom (bottom-up) or top.
    const int line = static_cast<int>(start) + i;
    const int y = bottomUp ? bitmap->Height() - 1 - line : line;
    BYTE* row = out + i * stride;
    std::memset(row, 0, static_cast<size_t>(stride));
    if (bpp == 1) {
      std::memcpy(row, bitmap->Row(y), static_cast<size_t>(std::min<int64_t>(stride, bitmap->Stride())));
      continue;
    }
    for (int x = 0; x < bitmap->Width(); ++x) {
      const uint32_t v = bitmap->GetValue(x, y);
      BYTE* p = row + int64_t{x} * (bpp / 8);
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
    }
  }
  return count;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!dc || !bitmap || !bits || !info || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if ((bpp != 1 && bpp != 24 && bpp != 32) || (bpp == 1) != bitmap->IsMono() || h.biCompression != BI_RGB) return 0;
  if (h.biWidth != bitmap->Width()) return 0;
  const bool bottomUp = h.biHeight >= 0;
  const int64_t stride = (int64_t{bitmap->Width()} * bpp + 31) / 32 * 4;
  if (start >= static_cast<UINT>(bitmap->Height())) return 0;
  const int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(bitmap->Height()) - start));
  const auto* in = static_cast<const BYTE*>(bits);
  for (int i = 0; i < count; ++i) {
    const int line = static_cast<int>(start) + i;
    const int y = bottomUp ? bitmap->Height() - 1 - line : line;
    const BYTE* row = in + i * stride;
    if (bpp == 1) {
      std::memcpy(bitmap->Row(y), row, static_cast<size_t>(std::min<int64_t>(stride, bitmap->Stride())));
      continue;
    }
    BYTE* to = bitmap->Row(y);
    for (int x = 0; x < bitmap->Width(); ++x, to += 4) {
      const BYTE* p = row + int64_t{x} * (bpp / 8);
      to[0] = p[0];
      to[1] = p[1];
      to[2] = p[2];
      to[3] = 0;
    }
  }
  return count;
}

int FillRect(HDC dc, const RECT* rect, COLORREF color) {
  if (!dc || !rect) return 0;
  if (dc->sink_) return dc->sink_->FillRect(*rect, color);
  try {
    CBitmap& bm = dc->Surface();
    const uint32_t value = bm.IsMono() ? ((color & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFu : 0u) : ColorToValue(color);
    const int left = std::max<int>(rect->left, 0), right = std::min<int>(rect->right, bm.Width());
    const int top = std::max<int>(rect->top, 0), bottom = std::min<int>(rect->bottom, bm.Height());
    if (left >= right || top >= bottom) return 1;
    for (int x = left; x < right; ++x) bm.SetValue(x, top, value);
    // Every further row is a copy of the first.
    const int64_t first = bm.IsMono() ? left / 8 : int64_t{left} * 4;
    const int64_t last = bm.IsMono() ? (right + 7) / 8 : int64_t{right} * 4;
    const bool whole = !bm.IsMono() || (left % 8 == 0 && (right % 8 == 0 || right == bm.Width()));
    for (int y = top + 1; y < bottom; ++y) {
      if (whole) {
        std::memcpy(bm.Row(y) + first, bm.Row(top) + first, static_cast<size_t>(last - first));
        continue;
      }
      for (int x = left; x < right; ++x) bm.SetValue(x, y, value);
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

}  // namespace plat

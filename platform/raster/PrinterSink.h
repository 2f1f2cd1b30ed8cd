#pragma once
// A printer context that draws nothing itself: every blit and fill goes straight on to the page
// job behind it, which puts it on the page at the device's resolution. So a page of any size
// needs no bitmap of the page.

#include "platform/core/Types.h"
#include "platform/raster/Bitmap.h"

namespace plat {


class CPrinterSink {
 public:
  virtual ~CPrinterSink() = default;
  // A part of a device-independent bitmap onto a rectangle of the printable area, the source
  // rectangle as GDI measures it (from the lower-left corner for a bottom-up bitmap). The lines
  // drawn, 0 on failure.
  virtual int StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                            int srcHeight, const void* bits, const BITMAPINFO* info, DWORD rop) = 0;
  // A part of a bitmap of ours (from a memory context) onto the destination rectangle.
  virtual BOOL StretchBitmap(int x, int y, int width, int height, const CBitmap& source, int xSrc,
                             int ySrc, int srcWidth, int srcHeight, DWORD rop) = 0;
  virtual int FillRect(const RECT& rect, COLORREF color) = 0;
};

// What the device reports: the printable area in pixels, its resolution, the paper's size and
// where the printable area starts on it.
struct PrinterGeometry {
  int width = 0, height = 0;  // HORZRES, VERTRES
  int dpiX = 0, dpiY = 0;     // LOGPIXELSX, LOGPIXELSY
  int physicalWidth = 0, physicalHeight = 0;
  int offsetX = 0, offsetY = 0;  // PHYSICALOFFSETX, PHYSICALOFFSETY
};

}  // namespace plat

#pragma once
// The GDI calls the image model draws with, over the raster stand-in's own contexts and bitmaps.
// Handles are plain pointers; objects are made and deleted in GDI's way (CreateX / DeleteObject,
// DeleteDC) or held by the Unique* wrappers below. The device is never a palette device.
//
// Colour rules as GDI's: a 1-bit bitmap blitted to colour takes the destination's text colour for
// 0 bits and its background colour for 1 bits; a colour bitmap blitted to 1 bit gives 1 where a
// pixel equals the source context's background colour; a device-independent bitmap drawn on 1 bit
// gives each colour-table entry the nearer of black and white. Stretch modes: BLACKONWHITE ANDs
// and WHITEONBLACK ORs the pixels that a reduction merges, COLORONCOLOR keeps the first of them,
// HALFTONE averages them on colour devices (and keeps the first on 1-bit ones). Destination column
// i takes source columns [i x sw / dw, (i + 1) x sw / dw), at least one; rows likewise. A negative
// width or height mirrors; source rectangles of bottom-up device-independent bitmaps are measured
// from their lower-left corner.

#include <memory>

#include "platform/core/Types.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/DeviceContext.h"
#include "platform/raster/PrinterSink.h"

namespace plat {

using HDC = CDeviceContext*;
using HBITMAP = CBitmap*;

// Ternary raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr DWORD BLACKNESS = 0x00000042;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// GetDeviceCaps indexes and values.
constexpr int TECHNOLOGY = 2;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// GetObjectType values of contexts.
constexpr DWORD OBJ_DC = 3;
constexpr DWORD OBJ_MEMDC = 10;

constexpr DWORD CBM_INIT = 4;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;  // selected items' background
constexpr int COLOR_MENU = 4;       // menus' background, the swatches of panes without an image or disabled
constexpr int COLOR_BTNFACE = 15;   // buttons' face
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;

// Settings of the headless screen: its size (1920 x 1080 unless set), the workspace, highlight and
// menu colours.
void SetScreenSize(int width, int height);
int GetSystemMetrics(int index);
COLORREF GetSysColor(int index);
void SetSysColor(int index, COLORREF color);

// The screen's context (the window argument is not used: every window draws on the screen).
HDC GetDC(const void* window);
int ReleaseDC(const void* window, HDC dc);
// A printer context whose page has that many pixels.
HDC CreatePrinterDC(int width, int height);
// A printer context of a page job: its drawing goes straight on to `sink` (not owned), its
// device values are `geometry`'s.
HDC CreatePrinterDC(CPrinterSink* sink, const PrinterGeometry& geometry);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// The stand-in's own: what a device can do (the printers of the tests vary it).
void SetRasterCaps(HDC dc, int caps);

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// False for a bitmap still selected into a context.
BOOL DeleteObject(HBITMAP bitmap);
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);

int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int GetDeviceCaps(HDC dc, int index);
// OBJ_MEMDC for a memory context, OBJ_DC for a window's or printer's; 0 without one.
DWORD GetObjectType(HDC dc);

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop);
// The lines drawn, 0 on failure (an unknown format, or RLE8 data that does not decode).
int StretchDIBits(HDC dst, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
// Lines start .. start + lines - 1 (counted from the bottom for a bottom-up request) into a 1-bit
// (from a 1-bit bitmap), 24-bit or 32-bit device-independent bitmap; null bits fills in the
// header's image size only. The lines copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
// The reverse of GetDIBits: lines start .. start + lines - 1 of a 24-bit or 32-bit
// device-independent bitmap (or a 1-bit one into a 1-bit bitmap) written into the bitmap. The
// lines written, 0 on failure.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// A rectangle in one colour, as with a solid brush.
int FillRect(HDC dc, const RECT* rect, COLORREF color);

struct DCDeleter {
  void operator()(CDeviceContext* dc) const { DeleteDC(dc); }
};
struct BitmapDeleter {
  void operator()(CBitmap* bitmap) const { DeleteObject(bitmap); }
};
using UniqueDC = std::unique_ptr<CDeviceContext, DCDeleter>;
using UniqueBitmap = std::unique_ptr<CBitmap, BitmapDeleter>;

// Selects a bitmap, pen or brush for a scope and puts the previous one back.
template <class H>
class CSelectObject {
 public:
  CSelectObject(HDC dc, H object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~CSelectObject() {
    if (previous_) SelectObject(dc_, previous_);
  }
  CSelectObject(const CSelectObject&) = delete;
  CSelectObject& operator=(const CSelectObject&) = delete;
  bool Selected() const { return previous_ != nullptr; }

 private:
  HDC dc_;
  H previous_;
};
using CSelectBitmap = CSelectObject<HBITMAP>;

}  // namespace plat

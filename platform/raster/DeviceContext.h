#pragma once
// A device context of the raster stand-in: a memory context drawing into the bitmap selected into
// it, the screen (its size a setting), or a printer that takes the bands drawn on its page. No
// window system: every picture is a CBitmap that tests can read pixel for pixel.

#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/raster/Bitmap.h"

namespace plat {

class CDeviceContext {
 public:
  enum class Kind { Memory, Screen, Printer };

  // A memory context starts with a 1 x 1 monochrome bitmap selected, as GDI's do; the screen and
  // a printer draw on a surface of their own size, made when first drawn on.
  CDeviceContext(Kind kind, int width, int height);
  CDeviceContext(const CDeviceContext&) = delete;
  CDeviceContext& operator=(const CDeviceContext&) = delete;
  ~CDeviceContext();

  Kind GetKind() const { return kind_; }
  // The bitmap drawing goes into (throws std::bad_alloc when a device surface cannot be made).
  CBitmap& Surface();
  // Bits per pixel of the bitmaps compatible with this context.
  int CompatibleBits() const;
  int Width() const;
  int Height() const;

  CBitmap* Select(CBitmap* bitmap);
  CBitmap* Selected() const { return selected_; }

  int rasterCaps_;
  int stretchMode_ = 1;
  COLORREF textColor_ = 0x000000;
  COLORREF bkColor_ = 0xFFFFFF;
  // Destinations of the device-independent blits a printer took, in order.
  std::vector<RECT> bands_;
  // A page job's printer: the drawing goes there, and its values answer the device queries.
  class CPrinterSink* sink_ = nullptr;
  int dpiX_ = 0, dpiY_ = 0;
  int physicalWidth_ = 0, physicalHeight_ = 0, offsetX_ = 0, offsetY_ = 0;
  // What LineTo, Rectangle and Polygon draw with (Pens.h): the selected pen and brush (null: the
  // stock black pen and white brush), the binary raster operation and the current position.
  class CPen* pen_ = nullptr;
  class CBrush* brush_ = nullptr;
  int rop2_ = 13;  // R2_COPYPEN
  POINT position_{0, 0};

 private:
  Kind kind_;
  int width_;
  int height_;
  std::unique_ptr<CBitmap> own_;
  CBitmap* selected_ = nullptr;
};

}  // namespace plat

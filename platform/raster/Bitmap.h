#pragma once
// A device-dependent bitmap of the raster stand-in: 32 bits per pixel (bytes blue, green, red, 0,
// as a 32-bit device-independent row) or 1 bit per pixel (rows padded to 16 bits, most significant
// bit first, 1 = white). Rows are stored top-down.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace plat {

class CDeviceContext;

class CBitmap {
 public:
  // Throws std::bad_alloc; width and height are at least 1, bitsPixel is 1 or 32.
  CBitmap(int width, int height, int bitsPixel);
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPixel() const { return bitsPixel_; }
  bool IsMono() const { return bitsPixel_ == 1; }
  int64_t Stride() const { return stride_; }
  BYTE* Row(int y) { return bits_.data() + y * stride_; }
  const BYTE* Row(int y) const { return bits_.data() + y * stride_; }

  // Pixel values as the blits combine them: 0x00RRGGBB for colour; 0 or 0x00FFFFFF for mono.
  uint32_t GetValue(int x, int y) const;
  void SetValue(int x, int y, uint32_t value);
  // The same as COLORREF (0x00BBGGRR), for tests and callers that think in colours.
  COLORREF GetPixel(int x, int y) const;
  void SetPixel(int x, int y, COLORREF color);

  // The context the bitmap is selected into, or null; a selected bitmap cannot be deleted.
  CDeviceContext* SelectedInto() const { return selectedInto_; }
  void SetSelectedInto(CDeviceContext* dc) { selectedInto_ = dc; }
  // A context's own default bitmap, which only the context deletes.
  bool IsStock() const { return stock_; }
  void SetStock() { stock_ = true; }

 private:
  int width_;
  int height_;
  int bitsPixel_;
  int64_t stride_;
  std::vector<BYTE> bits_;
  CDeviceContext* selectedInto_ = nullptr;
  bool stock_ = false;
};

// 0x00BBGGRR <-> 0x00RRGGBB.
constexpr uint32_t ColorToValue(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ValueToColor(uint32_t v) { return ColorToValue(v); }

}  // namespace plat

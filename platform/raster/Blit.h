#pragma once
// The pixel engine behind the blits: rows of a source (a bitmap or a device-independent bitmap)
// converted to the destination's format, merged by the stretch mode and combined with the
// destination by a ternary raster operation. Internal to the raster stand-in.

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "platform/raster/Bitmap.h"

namespace plat::raster {

enum class SourceKind { Colour, Mono, Dib };

// Rows of a source, top-down, as 0x00RRGGBB values (0 or 0x00FFFFFF for a 1-bit bitmap).
class CRowSource {
 public:
  virtual ~CRowSource() = default;
  virtual void Read(int y, int x0, int n, uint32_t* out) const = 0;
  int width_ = 0;
  int height_ = 0;
  SourceKind kind_ = SourceKind::Colour;
  // The source context's background colour, which a colour-to-1-bit blit turns white.
  uint32_t bkValue_ = 0xFFFFFF;
  // The bitmap itself when the source is one (rows can then be copied whole).
  const CBitmap* bitmap_ = nullptr;
};

class CBitmapSource : public CRowSource {
 public:
  CBitmapSource(const CBitmap& bitmap, COLORREF bkColor);
  void Read(int y, int x0, int n, uint32_t* out) const override;
};

// A device-independent bitmap of 1, 4, 8, 24 or 32 bits, plain or RLE8 (decoded when made).
class CDibSource : public CRowSource {
 public:
  // False for a format it does not take or RLE8 data that do not decode.
  bool Init(const BITMAPINFO* info, const void* bits);
  void Read(int y, int x0, int n, uint32_t* out) const override;
  bool BottomUp() const { return bottomUp_; }

 private:
  bool DecodeRle8(const BYTE* data, uint64_t size);
  const BYTE* bits_ = nullptr;
  int bitCount_ = 0;
  int64_t stride_ = 0;
  bool bottomUp_ = true;
  uint32_t colors_[256] = {};
  std::vector<BYTE> decoded_;
};

struct Target {
  CBitmap& bitmap;
  uint32_t textValue;
  uint32_t bkValue;
};

// The rop's value for source s and destination d (pattern: the white brush).
uint32_t ApplyRop(DWORD rop, uint32_t s, uint32_t d);
bool RopUsesSource(DWORD rop);

// Draws source rectangle (sx, sy, sw, sh) onto (x, y, w, h) of the target; src may be null when
// the rop does not read the source. Throws std::bad_alloc.
void Stretch(const Target& dst, int x, int y, int w, int h, const CRowSource* src, int sx, int sy, int sw, int sh,
             DWORD rop, int mode);
// The same, every pixel through the merged rows and the rop: what the faster forms of Stretch
// must give exactly.
void StretchPixelByPixel(const Target& dst, int x, int y, int w, int h, const CRowSource* src, int sx, int sy, int sw,
                         int sh, DWORD rop, int mode);

}  // namespace plat::raster

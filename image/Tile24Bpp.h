#pragma once
// 24-bit tile: three bytes per pixel, blue, green, red. A pixel value passed as an int is
// 0x00RRGGBB, stored low byte first.

#include "image/Tile8Bpp.h"

namespace img {

class CTile24Bpp : public CTile8Bpp {
 public:
  std::unique_ptr<CTile> NewTile() const override;
  void FillLine(BYTE* row, int value, int width) override;
  // Copies the source pixels whose blue << 16 | green << 8 | red differs from key.
  int CopyTransparent(BYTE* dst, const BYTE* src, int width, uint32_t key) override;

 protected:
  int PixelBytes() const override { return 3; }
};

}  // namespace img

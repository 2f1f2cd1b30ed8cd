#pragma once
// Eight-bit tile: one byte per pixel (a grey level or a palette index). The byte-wise operations
// work on whole pixels of PixelBytes() bytes, which the 24-bit kind reuses.

#include "image/TileMono.h"

namespace img {

class CTile8Bpp : public CTileMono {
 public:
  int GetBits(BYTE* dst, const BYTE* row, int x0, int x1) override;
  int PutBits(BYTE* row, int x0, int x1, const BYTE* src) override;
  int MirrorLine(BYTE* row, int width) override;
  void FillLine(BYTE* row, int value, int width) override;
  int PutLinePart(const BYTE* src, int line, int x0, int x1, int srcOffset) override;
  int GetLineBytes(int width) const override;
  int GetLineStride(int width) const override;
  std::unique_ptr<CTile> NewTile() const override;
  int CopyTransparent(BYTE* dst, const BYTE* src, int width, uint32_t key) override;
  void ShiftBits(BYTE* dst, const BYTE* src, int count, int shift) override;
  void RotateCopy90(BYTE* dst, const BYTE* src, int width, int height) override;
  void RotateCopy270(BYTE* dst, const BYTE* src, int width, int height) override;

 protected:
  virtual int PixelBytes() const { return 1; }
  void ClearTail(BYTE*, int) const override {}
};

}  // namespace img

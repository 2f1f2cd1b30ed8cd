#pragma once
// One-bit tile: most significant bit first, a set bit is value 1. Holds the tile logic that the
// byte kinds inherit; they override what is specific to a depth.

#include "image/Tile.h"

namespace img {

class CTileMono : public CTile {
 public:
  int Compress() override;
  int BeginWrite(const RECT& rect, int codecId, unsigned fillOrder) override;
  int FinishWrite() override;
  int WriteLinesStrided(const BYTE* source, int count, int sourceStride) override;

  std::unique_ptr<CTile> CopyRect(const RECT& rect) override;
  int PasteTile(const POINT& offset, CTile& source, int mode) override;
  int MirrorAndMove(const POINT& topLeft) override;
  int Invert() override;

  int GetBits(BYTE* dst, const BYTE* row, int x0, int x1) override;
  int PutBits(BYTE* row, int x0, int x1, const BYTE* src) override;
  int CopyLineInverted(BYTE* dst, const BYTE* src, int width) override;
  int MirrorLine(BYTE* row, int width) override;
  int AndLine(BYTE* d, const BYTE* s, int width) override;
  int OrLine(BYTE* d, const BYTE* s, int width) override;
  int XorLine(BYTE* d, const BYTE* s, int width) override;
  int OrNotLine(BYTE* d, const BYTE* s, int width) override;
  int AndNotLine(BYTE* d, const BYTE* s, int width) override;
  int XorLine2(BYTE* d, const BYTE* s, int width) override;
  int AndNotLine2(BYTE* d, const BYTE* s, int width) override;
  int OrNotLine2(BYTE* d, const BYTE* s, int width) override;
  int XnorLine(BYTE* d, const BYTE* s, int width) override;
  void FillLine(BYTE* row, int value, int width) override;

  int PackedUniformValue() const override;
  bool SetPackedUniform(int value) override;

  using CTile::Rotate;
  int Rotate(unsigned angle, const POINT& topLeft, TurnSpare* spare) override;
  std::unique_ptr<CTile> Duplicate() override;
  std::unique_ptr<CTile> AppendRight(CTile& other) override;
  int InsertBits(BYTE* dst, int pos, const BYTE* src, int count) override;
  int ConcatBits(BYTE* dst, const BYTE* a, int na, const BYTE* b, int nb) override;

  int PutLinePart(const BYTE* src, int line, int x0, int x1, int srcOffset) override;
  int GetLinePart(BYTE* dst, int line, int x0, int x1) override;
  int GetLineBytes(int width) const override;
  int GetLineStride(int width) const override;
  std::unique_ptr<CTile> NewTile() const override;
  int CopyTransparent(BYTE* dst, const BYTE* src, int width, uint32_t key) override;
  void ShiftBits(BYTE* dst, const BYTE* src, int count, int shift) override;
  void RotateCopy90(BYTE* dst, const BYTE* src, int width, int height) override;
  void RotateCopy180(BYTE* dst, const BYTE* src, int width, int height) override;
  void RotateCopy270(BYTE* dst, const BYTE* src, int width, int height) override;

 protected:
  // Clears what lies after `width` pixels in a row's last pixel byte (1-bit: the low bits).
  virtual void ClearTail(BYTE* row, int width) const;
  // Zeroes everything after the pixels of every buffer row.
  void ClearPadding(BYTE* buffer, int rows, int width) const;
  // Runs op over the bytes of `width` pixels, then clears the tail.
  template <class Op>
  int Combine(BYTE* d, const BYTE* s, int width, Op op);
  // What an unloaded tile's line-part copy needs: a line inside the tile and a range inside its width.
  bool LinePartInRange(int line, int x0, int x1) const;
};

}  // namespace img

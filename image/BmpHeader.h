#pragma once
// The header of every image: one block laid out as a BITMAPINFO (the 40-byte header followed by
// the palette), plus a brightness order of the palette for the reduction modes that keep the
// darkest or the lightest pixel.

#include <cstddef>
#include <memory>

#include "platform/core/Types.h"

namespace img {

class CBmpHeader {
 public:
  CBmpHeader() = default;
  virtual ~CBmpHeader() = default;
  CBmpHeader(const CBmpHeader&) = delete;
  CBmpHeader& operator=(const CBmpHeader&) = delete;

  // Builds the block; 0 for a bit count other than 1, 4, 8, 16, 24, 32 or for 1, 4, 8 bits
  // without a palette. A failed allocation throws std::bad_alloc.
  int Create(int width, int height, const RGBQUAD* palette, int bits, DWORD compression);
  // Builds the block from a foreign BITMAPCOREHEADER or BITMAPINFOHEADER followed by its colour
  // table, of sourceSize bytes in all. The colour table is bounded by the bit depth and by what
  // the source holds; 0 when the source is too short for its own header.
  int CreateFromInfo(const void* source, std::size_t sourceSize);

  std::unique_ptr<CBmpHeader> Clone() const;
  // A copy whose palette is inverted; null when it cannot be made.
  std::unique_ptr<CBmpHeader> CloneNegative() const;
  // Copies the whole block (GetBlockSize() bytes) with the four given fields replaced.
  int CopyInfoTo(void* destination, LONG width, LONG height, DWORD compression, DWORD imageSize) const;
  // The palette with the low 24 bits of each entry inverted; null without a palette.
  std::unique_ptr<RGBQUAD[]> NewInvertedPalette() const;

  int BuildBrightnessOrder();
  int GetBrightnessRank(int index) const;
  int GetDarknessRank(int index) const;
  static int CompareBrightness(const RGBQUAD& a, const RGBQUAD& b);
  void SortByBrightness(int* indices, int first, int last) const;
  static void ReverseInts(int* values, int count);

  int GetColorCount() const { return colorCount_; }
  const RGBQUAD* GetPalette() const { return palette_; }
  RGBQUAD* GetPalette() { return palette_; }
  const BITMAPINFOHEADER* GetInfoHeader() const { return header_; }
  BITMAPINFOHEADER* GetInfoHeader() { return header_; }
  const BYTE* GetBlock() const { return info_.get(); }
  int GetPaletteSize() const { return paletteSize_; }
  int GetBlockSize() const { return blockSize_; }
  const int* GetBrightnessOrder() const { return order_.get(); }

 private:
  void AllocateBlock(int colorCount);
  void AdoptPalette();
  int CreateFromCore(const BYTE* source, std::size_t sourceSize);
  int CreateFromInfoHeader(const BYTE* source, std::size_t sourceSize);

  std::unique_ptr<BYTE[]> info_;
  RGBQUAD* palette_ = nullptr;
  int colorCount_ = 0;
  BITMAPINFOHEADER* header_ = nullptr;
  int paletteSize_ = 0;
  int blockSize_ = 0;
  std::unique_ptr<int[]> order_;
  std::unique_ptr<int[]> ranks_;
};

}  // namespace img

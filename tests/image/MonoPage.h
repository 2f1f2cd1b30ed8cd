#pragma once
// A 1-bit page held plainly (top row first, bit 1 = black) for the tests of the 1-bit image: drawn,
// made into an image, read back from one.

#include <memory>
#include <string>
#include <vector>

#include "image/DibMono.h"

namespace monotest {

using img::CDib;
using img::CDibMono;

inline const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};

class Page {
 public:
  Page(int width, int height) : width_(width), height_(height), stride_((width + 31) / 32 * 4),
                                bits_(size_t(stride_) * height, 0) {}
  void Set(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    bits_[size_t(y) * stride_ + x / 8] |= BYTE(0x80 >> (x % 8));
  }
  bool Get(int x, int y) const { return (bits_[size_t(y) * stride_ + x / 8] >> (7 - x % 8)) & 1; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int64_t Stride() const { return stride_; }
  // Row y, top first.
  const BYTE* Row(int y) const { return bits_.data() + size_t(y) * stride_; }
  bool operator==(const Page& other) const {
    if (width_ != other.width_ || height_ != other.height_) return false;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (Get(x, y) != other.Get(x, y)) return false;
    return true;
  }
  // A drawing with something in every tile: strokes, a frame and scattered dots.
  void DrawPattern(unsigned seed) {
    unsigned r = seed * 2654435761u + 1;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        r = r * 1103515245u + 12345u;
        if ((x + 2 * y) % 53 < 3 || x == 0 || y == height_ - 1 || ((r >> 16) & 63) == 0) Set(x, y);
      }
  }
  // The rows without their padding, as a PBM file holds them.
  std::vector<BYTE> PackedRows() const {
    const int64_t bytes = (width_ + 7) / 8;
    std::vector<BYTE> rows;
    for (int y = 0; y < height_; ++y) rows.insert(rows.end(), Row(y), Row(y) + bytes);
    return rows;
  }
  // Into a new image: rows top-down, written one at a time.
  std::unique_ptr<CDibMono> Image(int negative = 0) const {
    auto dib = std::make_unique<CDibMono>();
    if (!dib->Create(width_, height_, kWhiteBlack, 0, negative, 0, 2, 0, 0)) return nullptr;
    for (int y = 0; y < height_; ++y) dib->WriteLines(bits_.data() + size_t(y) * stride_, 1);
    dib->EndAccess(1);
    return dib;
  }
  static Page Read(CDib& dib) {
    Page page(dib.GetWidth(), dib.GetHeight());
    dib.BeginAccess(0, 0);
    for (int y = 0; y < page.height_; ++y) dib.ReadLines(page.bits_.data() + size_t(y) * page.stride_, 1);
    dib.EndAccess(1);
    return page;
  }

 private:
  int width_, height_;
  int64_t stride_;
  std::vector<BYTE> bits_;
};

}  // namespace monotest

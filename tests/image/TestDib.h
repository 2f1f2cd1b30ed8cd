#pragma once
// The smallest concrete image of each depth: the tile kind, header and codec choice of the real
// image classes, nothing of their colour handling.

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <memory>
#include <vector>

#include "image/Dib.h"
#include "image/Tile24Bpp.h"
#include "image/Tile8Bpp.h"
#include "image/TileMono.h"

using namespace img;

class CTestDib : public CDib {
 public:
  explicit CTestDib(int bits) : bits_(bits) {
    if (bits == 1) {
      prototype_ = std::make_unique<CTileMono>();
      kindCode_ = 0;
    } else if (bits == 8) {
      prototype_ = std::make_unique<CTile8Bpp>();
      kindCode_ = 1;
    } else {
      prototype_ = std::make_unique<CTile24Bpp>();
      kindCode_ = 4;
    }
  }

  int Create(int width, int height, const RGBQUAD* palette, int writeRotation, int negative, int mirrored,
             int reductionMode, int perTileCache, int order) override {
    if (!CDib::Create(width, height, palette, writeRotation, negative, mirrored, reductionMode, perTileCache, order))
      return 0;
    if (bits_ == 1) largeImage_ = 0;
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    if (bits_ == 1) grey[1] = RGBQUAD{255, 255, 255, 0};
    header_ = std::make_unique<CBmpHeader>();
    if (!header_->Create(width, height, bits_ == 24 ? nullptr : (palette ? palette : grey.data()), bits_, BI_RGB))
      return 0;
    AllocateGrid();
    return 1;
  }

  // Images whose pixels take more bytes than this keep them in work files when allowed; set before Create.
  void SetLargeImageThreshold(int64_t bytes) { largeImageThreshold_ = bytes; }

  // Workers that unpack a read's tiles ahead of the reader (0 none, -1 the default).
  void SetReadAheadThreads(int threads) { readAheadThreads_ = threads; }

  // Plain create: no turn, no flags.
  int Create(int width, int height, int order = 0) { return Create(width, height, nullptr, 0, 0, 0, 0, 0, order); }

  COLORREF GetBackColor() override { return ValueToColor(back_); }
  int SetBackColor(COLORREF color) override { return SetBackValue(ColorToValue(color)); }
  int GetBackValue() override { return back_; }
  int SetBackValue(int value) override {
    int old = back_;
    back_ = value;
    return old;
  }

  std::unique_ptr<CDib> Duplicate(plat::CProgressBar* progress) override {
    auto copy = NewSameKind();
    if (!CopyTo(*copy, progress)) return nullptr;
    return copy;
  }
  std::unique_ptr<CDib> CreateCompatible(int width, int height, int writeRotation, int negative, int mirrored,
                                         int order) override {
    auto image = NewSameKind();
    if (!image->Create(width, height, nullptr, writeRotation, negative, mirrored, 0, 0, order)) return nullptr;
    image->SetForeValue(GetForeValue());
    return image;
  }
  std::unique_ptr<CDib> NewSameKind() override { return std::make_unique<CTestDib>(bits_); }

  // The shared bodies of the base, with no colour rules of their own.
  int Paste(POINT at, CDib& source, plat::CProgressBar* progress, int mode) override {
    if (!source.BeginAccess(0, 0)) return 0;
    std::vector<BYTE> line(static_cast<size_t>(source.GetLineStride()) + 4);
    const int result = PasteRows(RECT{at.x, at.y, at.x + source.GetWidth(), at.y + source.GetHeight()}, [&] {
      source.ReadLines(line.data(), 1);
      return static_cast<const BYTE*>(line.data());
    }, RowOperation(mode), progress);
    source.EndAccess(1);
    return result;
  }
  int PutRect(RECT rect, const BYTE* bits, plat::CProgressBar* progress, int mode) override {
    const int64_t stride = LineStrideFor(std::abs(rect.right - rect.left));
    const BYTE* row = bits + (std::abs(rect.bottom - rect.top) - 1) * stride;
    return PasteRows(rect, [&] { return std::exchange(row, row - stride); }, RowOperation(mode), progress);
  }
  int Rotate(int angle, plat::CProgressBar* progress) override { return TurnTiles(angle, progress); }
  // The base classes' tests need no engine.
  std::unique_ptr<imgops::CDeskew> CreateDeskewEngine() override { throw std::logic_error("no deskew engine"); }
  void ResampleLine(BYTE* dst, const BYTE* src, int n, int m, int) override { ResampleLineNearest(dst, src, n, m); }
  // Pixel j takes source pixel j x m / n.
  void ResampleLineNearest(BYTE* dst, const BYTE* src, int n, int m) override {
    BYTE pixel[4] = {};
    for (int j = 0; j < n; ++j) {
      const int x = static_cast<int>(static_cast<int64_t>(j) * m / n);
      prototype_->GetBits(pixel, src, x, x + 1);
      prototype_->PutBits(dst, j, j + 1, pixel);
    }
  }

  int bits_;

 protected:
  int WriteCodecId() const override {
    switch (bits_) {
      case 1: return ChooseCodec(1, 257);
      case 8: return ChooseCodec(2, 258);
      default: return ChooseCodec(0, 260);
    }
  }

 private:
  int back_ = 0;
};

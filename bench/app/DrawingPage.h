#pragma once
// The large page of the view benchmarks: a 25,800 x 36,000 1-bit drawing (an A0 roll at 600 dpi),
// a frame and a grid of lines every 400 pixels, rows of strokes between them.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/DibMono.h"

namespace benchpage {

constexpr int kDrawingWidth = 25800, kDrawingHeight = 36000;

inline std::unique_ptr<img::CDib> MakeDrawingPage() {
  static const RGBQUAD kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  constexpr int kWidth = kDrawingWidth, kHeight = kDrawingHeight;
  auto dib = std::make_unique<img::CDibMono>();
  if (!dib->Create(kWidth, kHeight, kWhiteBlack, 0, 0, 0, 2, 1, 0)) return nullptr;
  const int64_t stride = dib->GetLineStride();
  constexpr int kChunk = 64;
  std::vector<BYTE> block(size_t(stride) * kChunk);
  for (int done = 0; done < kHeight; done += kChunk) {
    const int n = std::min(kChunk, kHeight - done);
    for (int j = 0; j < n; ++j) {
      const int64_t y = done + n - 1 - j;  // buffer line 0 is the block's lowest line
      BYTE* row = block.data() + j * stride;
      const bool line = y % 400 < 2 || y < 44 || y >= kHeight - 44;
      const bool strokes = y % 400 > 60 && y % 400 < 340 && (y / 12) % 2 == 0;
      std::memset(row, line ? 0xFF : 0, size_t(stride));
      if (line) continue;
      for (int64_t x = 0; x < kWidth; x += 400) row[x / 8] |= 0xC0;
      if (strokes)
        for (int64_t b = 0; b < stride; ++b)
          if ((b * 7 + y / 12) % 13 < 5 && (b * 8) % 400 > 40 && (b * 8) % 400 < 360) row[b] |= 0x5A;
    }
    if (dib->WriteLines(block.data(), n) != n) return nullptr;
  }
  dib->EndAccess(1);
  return dib;
}

}  // namespace benchpage

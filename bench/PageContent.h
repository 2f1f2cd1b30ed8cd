#pragma once
// The page contents of the line and tile benchmarks: rows of a full-width (25,800-pixel) scan of
// line art, a grey scan and photo-like content, at 1, 8 or 24 bits a pixel, made before the clock runs.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

namespace benchpage {

constexpr int kWidth = 25800;
constexpr int kChunk = 64;

enum Content { kLineArt, kGreyScan, kPhoto };
const char* const kContentNames[] = {"line art", "grey scan", "photo"};


inline uint32_t Next(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

// One chunk of a page. Line art: paper white with thin dark strokes. Grey scan: paper with a little
// sensor noise, text-like grey marks (in colour, the three channels nearly alike). Photo: smooth
// colour gradients with noise and detail. 1-bit rows threshold the line art and the grey scan and
// dither the photo.
inline void FillChunk(std::vector<BYTE>& chunk, int64_t stride, int bits, int firstRow, Content content) {
  std::fill(chunk.begin(), chunk.end(), 0);
  uint32_t seed = 2463534242u + static_cast<uint32_t>(firstRow);
  for (int j = 0; j < kChunk; ++j) {
    BYTE* row = chunk.data() + j * stride;
    const int y = firstRow + j;
    for (int x = 0; x < kWidth; ++x) {
      int v[3];
      const int noise = static_cast<int>(Next(seed) & 7) - 4;
      if (content == kLineArt) {
        const bool ink = (x - (y * 7) % 97) % 97 == 0 || y % 89 < 2 || (x + y) % 1031 < 2;
        v[0] = v[1] = v[2] = ink ? 16 : 240;
      } else if (content == kGreyScan) {
        const bool mark = (y % 40 < 24) && ((x / 3 + y / 2) % 17 < 3) && (x / 400) % 3 != 2;
        const int g = (mark ? 60 : 232) + noise;
        v[0] = g + 2, v[1] = g, v[2] = g - 3;
      } else {
        v[0] = 128 + static_cast<int>(90 * std::sin(x / 150.0) * std::cos(y / 110.0)) + 3 * noise;
        v[1] = 120 + static_cast<int>(70 * std::sin((x + y) / 90.0)) + 3 * noise;
        v[2] = 110 + static_cast<int>(60 * std::cos(x / 60.0 - y / 170.0)) + ((x ^ y) & 15) + 3 * noise;
      }
      for (int& c : v) c = std::clamp(c, 0, 255);
      if (bits == 1) {
        static const int kDither[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const bool black = content == kPhoto ? v[1] < 16 * kDither[y & 3][x & 3] + 8 : v[1] < 128;
        if (black) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      } else if (bits == 8) {
        row[x] = static_cast<BYTE>(v[1]);
      } else {
        row[3 * x] = static_cast<BYTE>(v[2]);
        row[3 * x + 1] = static_cast<BYTE>(v[1]);
        row[3 * x + 2] = static_cast<BYTE>(v[0]);
      }
    }
  }
}

}  // namespace benchpage

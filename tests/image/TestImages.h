#pragma once
// Synthetic pixel blocks for the codec tests and benchmarks: rows of `lineBytes` bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace testimg {

enum class Kind { kWhite, kBlack, kNoise, kLineArt, kPhoto, kColour };

// A 1-bit block when bits == 1, else 8- or 24-bit; padding after width pixels is 0.
inline std::vector<uint8_t> Make(Kind kind, int bits, int width, int lines, int lineBytes, unsigned seed = 1) {
  std::vector<uint8_t> v(static_cast<size_t>(lines) * lineBytes, 0);
  std::mt19937 rng(seed);
  const int channels = bits == 24 ? 3 : 1;
  for (int y = 0; y < lines; ++y) {
    uint8_t* row = v.data() + static_cast<size_t>(y) * lineBytes;
    for (int x = 0; x < width; ++x) {
      int value[3] = {0, 0, 0};
      switch (kind) {
        case Kind::kWhite:
          value[0] = value[1] = value[2] = bits == 1 ? 0 : 255;
          break;
        case Kind::kBlack:
          value[0] = value[1] = value[2] = bits == 1 ? 1 : 0;
          break;
        case Kind::kNoise:
          for (int& c : value) c = static_cast<int>(rng() & 0xFF);
          break;
        case Kind::kLineArt: {
          // Thin strokes on white: a grid, a diagonal and a circle, as on a drawing.
          const bool ink = x % 97 < 2 || y % 89 < 2 || std::abs(x - y) < 2 ||
                           std::abs(std::hypot(x - width / 2.0, y - lines / 2.0) - lines / 3.0) < 1.5;
          value[0] = value[1] = value[2] = bits == 1 ? ink : (ink ? 0 : 255);
          break;
        }
        case Kind::kPhoto:
        case Kind::kColour: {
          const double g = 128 + 60 * std::sin(x / 23.0) * std::cos(y / 31.0) + (rng() % 9) - 4;
          value[0] = static_cast<int>(g);
          value[1] = static_cast<int>(g * 0.8 + 20 * std::sin(y / 11.0));
          value[2] = static_cast<int>(255 - g * 0.7);
          if (kind == Kind::kPhoto || bits != 24) value[1] = value[2] = value[0];
          break;
        }
      }
      if (bits == 1) {
        if (value[0] & 1) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        continue;
      }
      for (int c = 0; c < channels; ++c) row[x * channels + c] = static_cast<uint8_t>(std::clamp(value[c], 0, 255));
    }
  }
  return v;
}

}  // namespace testimg

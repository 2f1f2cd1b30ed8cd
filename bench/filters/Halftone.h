#pragma once
// A photo as a bilevel scan renders it: error diffusion of a smooth picture, row by row. Short runs
// of both colours, the hardest content for the run codes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace bench {

// Floyd-Steinberg: the error of each pixel goes on to its neighbours right and below. Rows come in
// order from 0; each is ORed into a cleared row (1 black).
class Halftone {
 public:
  explicit Halftone(uint32_t width) : width_(width), error_(width + 2), next_(width + 2) {}
  void Row(uint32_t y, uint8_t* row) {
    std::fill(next_.begin(), next_.end(), 0.f);
    for (uint32_t x = 0; x < width_; ++x) {
      const float grey = 0.5f + 0.45f * std::sin(x * 0.0021f + std::cos(y * 0.0013f) * 3) * std::cos(y * 0.0017f - x * 0.0005f);
      const float v = grey + error_[x + 1], out = v > 0.5f ? 1.f : 0.f;
      if (out == 0.f) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      const float e = v - out;
      error_[x + 2] += e * 7 / 16;
      next_[x] += e * 3 / 16;
      next_[x + 1] += e * 5 / 16;
      next_[x + 2] += e / 16;
    }
    std::swap(error_, next_);
  }

 private:
  uint32_t width_;
  std::vector<float> error_, next_;
};

}  // namespace bench

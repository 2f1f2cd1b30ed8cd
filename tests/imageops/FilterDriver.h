#pragma once
// Drives the streaming engines of imageops the way their clients do, over whole test images.

#include <cstdint>
#include <vector>

namespace imgops::test {

using Bytes = std::vector<uint8_t>;

// An image as rows of `stride` bytes, top row first.
struct Plane {
  int width = 0;
  int height = 0;
  int stride = 0;
  Bytes bytes;
  uint8_t* Row(int y) { return bytes.data() + static_cast<int64_t>(y) * stride; }
  const uint8_t* Row(int y) const { return bytes.data() + static_cast<int64_t>(y) * stride; }
  uint8_t& At(int x, int y, int c = 0, int channels = 1) { return Row(y)[x * channels + c]; }
  uint8_t At(int x, int y, int c = 0, int channels = 1) const { return Row(y)[x * channels + c]; }
};

inline Plane MakePlane(int width, int height, int bytesPerRow, uint8_t value = 0) {
  Plane p;
  p.width = width;
  p.height = height;
  p.stride = (bytesPerRow + 3) / 4 * 4;
  p.bytes.assign(static_cast<size_t>(p.stride) * height, value);
  return p;
}

// A repeatable pseudo-random byte source.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  uint32_t state_;
};

// Pushes every row, one call per row, and then drains with one call per row still to come, as the
// image model does: process(row, 1) -> rows written back into row.
template <class Process>
Plane StreamRows(const Plane& in, Process process) {
  Plane out = in;
  Bytes row(static_cast<size_t>(in.stride));
  int written = 0;
  for (int y = 0; y < in.height; ++y) {
    std::copy(in.Row(y), in.Row(y) + in.stride, row.begin());
    if (process(row.data(), 1) == 1) std::copy(row.begin(), row.end(), out.Row(written++));
  }
  for (int guard = 0; written < in.height && guard < in.height + 8; ++guard) {
    if (process(row.data(), 1) == 1) std::copy(row.begin(), row.end(), out.Row(written++));
  }
  out.height = written;
  return out;
}

}  // namespace imgops::test

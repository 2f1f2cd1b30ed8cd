#pragma once
// The shape of a decoder's destination, taken from the first three input bytes; the rest is the
// packed stream. The destination is allocated at its exact size so that the sanitizers see any write
// past it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzBlock {
  int lines = 0;
  int lineBytes = 0;
  const uint8_t* packed = nullptr;
  size_t packedLen = 0;
  std::vector<uint8_t> dst;

  bool Take(const uint8_t* data, size_t size) {
    if (size < 3) return false;
    lines = data[0] % 64 + 1;
    lineBytes = (data[1] | data[2] << 8) % 4096 + 1;
    packed = data + 3;
    packedLen = size - 3;
    dst.assign(static_cast<size_t>(lines) * lineBytes, 0);
    return true;
  }
};

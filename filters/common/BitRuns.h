#pragma once
// Runs of black pixels in packed 1-bit rows (most significant bit the leftmost pixel, 1 black), for
// the formats that store rows as run lengths.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace flt {

// The first pixel at or after x of the colour (black: bit 1), or `bits` when none is left.
inline uint64_t FindPixel(const uint8_t* row, uint64_t x, uint64_t bits, bool black) {
  while (x < bits) {
    uint8_t b = black ? row[x >> 3] : static_cast<uint8_t>(~row[x >> 3]);
    b &= static_cast<uint8_t>(0xFF >> (x & 7));
    if (b) return std::min<uint64_t>((x & ~uint64_t{7}) + static_cast<uint64_t>(__builtin_clz(b) - 24), bits);
    x = (x | 7) + 1;
  }
  return bits;
}

// Calls f(from, to) for each run of black pixels [from, to) among the first `bits` pixels, left to right.
template <class F>
void ForEachBlackRun(const uint8_t* row, uint64_t bits, F&& f) {
  for (uint64_t x = FindPixel(row, 0, bits, true); x < bits; x = FindPixel(row, x, bits, true)) {
    const uint64_t end = FindPixel(row, x, bits, false);
    f(x, end);
    x = end;
  }
}

// Sets the pixels [from, to) of a packed row black.
inline void SetPixels(uint8_t* row, uint64_t from, uint64_t to) {
  if (from >= to) return;
  const uint64_t first = from >> 3, last = (to - 1) >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFF >> (from & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
  if (first == last) {
    row[first] |= head & tail;
    return;
  }
  row[first] |= head;
  if (last > first + 1) std::memset(row + first + 1, 0xFF, last - first - 1);
  row[last] |= tail;
}

}  // namespace flt

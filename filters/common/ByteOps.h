#pragma once
// Byte work of the run-length readers and writers: short runs, and 1-bit rows turned black for white.

#include <cstdint>
#include <cstring>

namespace flt {

// Sets out[0, n) to v. Bytes up to `end` after the run may be written as well: the caller writes
// them later. Short runs then cost a few fixed-size stores instead of a call.
inline void FillRun(uint8_t* out, size_t n, uint8_t v, const uint8_t* end) {
  if (n <= 16 && end - out >= 16) {
    std::memset(out, v, 16);
    return;
  }
  std::memset(out, v, n);
}

// out[i] = ~in[i], eight bytes at a time; in and out may be the same.
inline void InvertBytes(const uint8_t* in, uint8_t* out, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, in + i, 8);
    w = ~w;
    std::memcpy(out + i, &w, 8);
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>(~in[i]);
}

// Clears the bits after `width` pixels in the last byte of a packed 1-bit row, which a turned row
// would otherwise deliver as black.
inline void ClearPadding(uint8_t* row, uint64_t width) {
  if (width % 8) row[width / 8] &= static_cast<uint8_t>(0xFF << (8 - width % 8));
}

}  // namespace flt

#pragma once
// 1-bit rows: the first pixel of a row is the top bit of its first byte, and the bits after the last
// pixel are 0.

#include <cstdint>

#include "platform/core/Types.h"

namespace imgops {

inline bool BitAt(const BYTE* row, int64_t pixel) { return (row[pixel / 8] >> (7 - pixel % 8)) & 1; }

inline int64_t BitRowBytes(int64_t width) { return width > 0 ? (width + 7) / 8 : 0; }

// Writes `width` pixels whose bits isSet(i) gives, pixel 0 first, the last byte left-aligned; returns
// the bytes written.
template <class IsSet>
int64_t PackBitRow(BYTE* dst, int64_t width, IsSet&& isSet) {
  int64_t i = 0;
  BYTE* out = dst;
  for (; i + 8 <= width; i += 8) {
    unsigned a = 0;
    for (int bit = 0; bit < 8; ++bit) a = (a << 1) | (isSet(i + bit) ? 1u : 0u);
    *out++ = static_cast<BYTE>(a);
  }
  if (i < width) {
    unsigned a = 0;
    const int rest = static_cast<int>(width - i);
    for (int bit = 0; bit < rest; ++bit) a = (a << 1) | (isSet(i + bit) ? 1u : 0u);
    *out++ = static_cast<BYTE>(a << (8 - rest));
  }
  return out - dst;
}

// Expands `width` pixels into one byte each: `set` for a set bit, `clear` for a clear one.
inline void ExpandBitRow(BYTE* dst, const BYTE* src, int64_t width, BYTE set, BYTE clear) {
  int64_t i = 0;
  for (; i + 8 <= width; i += 8) {
    const unsigned v = src[i / 8];
    for (int bit = 0; bit < 8; ++bit) dst[i + bit] = (v >> (7 - bit)) & 1 ? set : clear;
  }
  for (; i < width; ++i) dst[i] = BitAt(src, i) ? set : clear;
}

}  // namespace imgops

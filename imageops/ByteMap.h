#pragma once
// Rows of one byte per pixel through a table of 256 bytes.

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/core/Types.h"

namespace imgops {

// dst[i] = table[src[i]] for n pixels; dst may be src. Eight pixels go through one word each way,
// which keeps the loads and stores of the row off the table's path.
inline void MapBytes(BYTE* dst, const BYTE* src, int64_t n, const BYTE* table) {
  static_assert(std::endian::native == std::endian::little);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t in;
    std::memcpy(&in, src + i, 8);
    uint64_t out = 0;
    for (int k = 0; k < 8; ++k) out |= uint64_t{table[(in >> (8 * k)) & 0xFF]} << (8 * k);
    std::memcpy(dst + i, &out, 8);
  }
  for (; i < n; ++i) dst[i] = table[src[i]];
}

}  // namespace imgops

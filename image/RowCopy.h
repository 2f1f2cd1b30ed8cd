#pragma once
// Copies rows between buffers of different strides.

#include <cstdint>
#include <cstring>

#include "platform/core/Types.h"

namespace rowcopy {

template <size_t kBytes>
inline void CopyRowsOf(BYTE* dst, int64_t dstStride, const BYTE* src, int64_t srcStride, int count) {
  for (int i = 0; i < count; ++i) std::memcpy(dst + i * dstStride, src + i * srcStride, kBytes);
}

}  // namespace rowcopy

// `count` rows of `bytes` each. The rows of a full 1-bit tile are so short that a call per row would
// cost more than the copy, so that size is copied inline.
inline void CopyRows(BYTE* dst, int64_t dstStride, const BYTE* src, int64_t srcStride, int count, int64_t bytes) {
  if (bytes == 64) return rowcopy::CopyRowsOf<64>(dst, dstStride, src, srcStride, count);
  for (int i = 0; i < count; ++i) std::memcpy(dst + i * dstStride, src + i * srcStride, static_cast<size_t>(bytes));
}

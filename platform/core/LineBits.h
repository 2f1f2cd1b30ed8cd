#pragma once
// Pixels of 1-bit lines: the first pixel of a line is the top bit of its first byte.

#include <cstdint>

#include "platform/core/Types.h"

namespace plat {

inline bool BitAt(const BYTE* line, int64_t pixel) { return (line[pixel / 8] >> (7 - pixel % 8)) & 1; }
inline void SetBit(BYTE* line, int64_t pixel) { line[pixel / 8] |= static_cast<BYTE>(0x80 >> (pixel % 8)); }
inline void ClearBit(BYTE* line, int64_t pixel) { line[pixel / 8] &= static_cast<BYTE>(~(0x80 >> (pixel % 8))); }

}  // namespace plat

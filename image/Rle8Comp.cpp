/*
 * Codes a block by running a row coder over its rows back to back. No row offsets are stored, so a
 * row is reached only by decoding all those before it.
 */
#include "image/Rle8Comp.h"

#include "platform/core/Rle8Row.h"

#include <algorithm>
#include <cstring>

namespace img {

int64_t CRle8Comp::GetMaxSize(int lines, int lineBytes) {
  // Allows two bytes per row byte plus eight per row: 2 rows of 4 bytes give 2 * 2 * 8 = 32.
  return lines > 0 && lineBytes > 0 ? 2 * static_cast<int64_t>(lines) * (lineBytes + 4) : 0;
}

int64_t CRle8Comp::Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) {
  if (!dst || !src || lines < 1 || width < 1 || lineBytes < 1) return 0;
  width = std::min(width, lineBytes);
  BYTE* out = dst;
  // The padding of each row repeats its last pixel, which codes shorter than zeros would.
  for (int y = 0; y < lines; ++y) {
    out += rle8::EncodeRow(src + static_cast<int64_t>(y) * lineBytes, width, lineBytes, y == lines - 1, out);
  }
  return out - dst;
}

int64_t CRle8Comp::Decompress(BYTE* dst, const BYTE* packed, int lines, int, int lineBytes, int64_t packedLen) {
  if (!dst || !packed || lines < 1 || lineBytes < 1 || packedLen < 2) return 0;
  const BYTE* in = packed;
  const BYTE* const inEnd = packed + packedLen;
  for (int y = 0; y < lines; ++y) {
    BYTE* row = dst + static_cast<int64_t>(y) * lineBytes;
    uint64_t produced = 0;
    if (!rle8::DecodeRow(in, inEnd, row, lineBytes, &produced)) return 0;
    // A row whose codes end early is cleared to its end, so dst keeps no old bytes there.
    std::memset(row + produced, 0, lineBytes - produced);
  }
  return 1;
}

std::unique_ptr<CDataComp> CRle8Comp::NewSame() const { return std::make_unique<CRle8Comp>(); }

}  // namespace img

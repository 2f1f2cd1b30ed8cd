#include "platform/core/Rle8Row.h"

#include <bit>
#include <cstring>

namespace rle8 {
namespace {

// n bytes of the row from `start` on, where the pixels past `width` repeat the last one.
inline void CopyPixels(uint8_t* to, const uint8_t* row, uint64_t width, uint64_t start, uint64_t n) {
  if (start + n <= width) {
    std::memcpy(to, row + start, n);
    return;
  }
  for (uint64_t k = 0; k < n; ++k) to[k] = row[start + k < width ? start + k : width - 1];
}

// Pixels that make no run of four, as literal runs of at most 255 (padded to an even count); a
// rest of one or two goes as runs of one, which code shorter.
inline uint64_t PutLiterals(uint8_t* out, const uint8_t* row, uint64_t width, uint64_t start, uint64_t n) {
  uint64_t pos = 0;
  for (; n >= 3; ) {
    const uint64_t part = n < 255 ? n : 255;
    out[pos++] = 0;
    out[pos++] = static_cast<uint8_t>(part);
    CopyPixels(out + pos, row, width, start, part);
    pos += part;
    if (part & 1) out[pos++] = 0;
    start += part;
    n -= part;
  }
  for (uint64_t k = 0; k < n; ++k) {
    out[pos++] = 1;
    out[pos++] = row[start + k < width ? start + k : width - 1];
  }
  return pos;
}

// The first position from `k` on where four equal pixels start, eight pixels at a time, or where
// the look stopped short of the end of `body` pixels backed up to the start of its run of equal
// pixels, so that it starts a run as the pixel-at-a-time walk would.
inline uint64_t SkipLiterals(const uint8_t* row, uint64_t k, uint64_t body) {
  const uint64_t from = k;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  while (k + 9 <= body) {
    uint64_t a, b;
    std::memcpy(&a, row + k, 8);
    std::memcpy(&b, row + k + 1, 8);
    const uint64_t d = a ^ b;  // zero bytes where a pixel equals the next
    // Zero bytes of e: three equal neighbours in a row; the two bytes whose triple leaves the word
    // (the top two in memory order on either byte order) are set.
    const uint64_t e = d | (d >> 8) | (d >> 16) | 0xFFFF000000000000ull;
    if ((e - kOnes) & ~e & kHighs) {
      for (uint64_t p = k;; ++p)
        if (row[p] == row[p + 1] && row[p] == row[p + 2] && row[p] == row[p + 3]) return p;
    }
    k += 6;
  }
  while (k > from && row[k - 1] == row[k]) --k;
  return k;
}

}  // namespace

// Runs are found on the row itself; the literal pixels between runs of four or more are gathered and
// written as whole copies.
uint64_t EncodeRow(const uint8_t* row, uint64_t width, uint64_t lineBytes, bool lastInFile, uint8_t* out) {
  const uint64_t body = width < lineBytes ? width : lineBytes;
  uint64_t pos = 0;
  uint64_t literalStart = 0;
  uint64_t literals = 0;
  for (uint64_t i = 0; i < lineBytes;) {
    const uint8_t v = row[i < width ? i : width - 1];
    const uint64_t limit = lineBytes - i < 255 ? lineBytes : i + 255;
    uint64_t j = i + 1;
    if (i < body) {
      const uint64_t end = limit < body ? limit : body;
      // Eight pixels a compare: the first byte that differs from v ends the run.
      const uint64_t pattern = 0x0101010101010101ull * v;
      while (j + 8 <= end) {
        uint64_t word;
        std::memcpy(&word, row + j, 8);
        const uint64_t diff = word ^ pattern;
        if (diff) {
          j += static_cast<uint64_t>(std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                                : std::countl_zero(diff)) / 8;
          break;
        }
        j += 8;
      }
      while (j < end && row[j] == v) ++j;
      // The padding repeats the last pixel: a run that reaches it goes on through it.
      if (j == body) j = limit;
    } else {
      j = limit;
    }
    const uint64_t n = j - i;
    if (n > 3) {
      if (literals) pos += PutLiterals(out + pos, row, width, literalStart, literals);
      literals = 0;
      out[pos++] = static_cast<uint8_t>(n);
      out[pos++] = v;
      i = j;
    } else {
      if (!literals) literalStart = i;
      i = j < body ? SkipLiterals(row, j, body) : j;
      literals = i - literalStart;
    }
  }
  if (literals) pos += PutLiterals(out + pos, row, width, literalStart, literals);
  out[pos++] = 0;
  out[pos++] = lastInFile ? 1 : 0;
  return pos;
}

}  // namespace rle8

/*
 * Fits the packbits functions to the CDataComp interface by treating a block as one byte string,
 * so the width plays no part and runs may cross rows.
 */
#include "image/PackBitsComp.h"

#include "image/PackBits.h"

namespace img {

// Covers Encode's worst case of one count byte per started 128 bytes: a 1000-byte block needs at
// most 1008 and gets 2000.
int64_t CPackBitsComp::GetMaxSize(int lines, int lineBytes) { return 2 * BlockBytes(lines, lineBytes); }

int64_t CPackBitsComp::Decompress(BYTE* dst, const BYTE* packed, int lines, int, int lineBytes,
                                  int64_t packedLen) {
  if (!dst || !packed || packedLen <= 0) return 0;
  const int64_t produced = Decode(dst, static_cast<size_t>(BlockBytes(lines, lineBytes)), packed,
                                  static_cast<size_t>(packedLen));
  // Turns the decoder's -1 into 0; a string that ends early but cleanly returns its shorter
  // length.
  return produced > 0 ? produced : 0;
}

int64_t CPackBitsComp::Compress(BYTE* dst, const BYTE* src, int lines, int, int lineBytes) {
  const int64_t n = BlockBytes(lines, lineBytes);
  if (!dst || !src || n == 0) return 0;
  return static_cast<int64_t>(Encode(dst, src, static_cast<size_t>(n)));
}

std::unique_ptr<CDataComp> CPackBitsComp::NewSame() const { return std::make_unique<CPackBitsComp>(); }

size_t CPackBitsComp::Encode(BYTE* dst, const BYTE* src, size_t count) { return packbits::Encode(dst, src, count); }

int64_t CPackBitsComp::Decode(BYTE* dst, size_t dstSize, const BYTE* src, size_t count) {
  return packbits::Decode(dst, dstSize, src, count);
}

}  // namespace img

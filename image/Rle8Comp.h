#pragma once
// RLE8 codec of packed blocks: the run-length code of the bitmap format's RLE8 compression, row by
// row. Every row is coded as lineBytes bytes; the bytes after the first `width` are coded as copies
// of byte width - 1, so the padding of an 8-bit tile row decodes as its last pixel.

#include "image/DataComp.h"

namespace img {

class CRle8Comp : public CDataComp {
 public:
  int64_t GetMaxSize(int lines, int lineBytes) override;
  // 1, or 0 on a bad stream: a delta escape, a row longer than lineBytes, or codes that run past
  // packedLen. Rows are written one after another, not padded out.
  int64_t Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                     int64_t packedLen) override;
  int64_t Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) override;
  std::unique_ptr<CDataComp> NewSame() const override;
};

}  // namespace img

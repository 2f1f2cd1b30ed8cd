#pragma once
// PackBits codec of packed blocks: the whole block as one PackBits string.

#include "image/DataComp.h"

namespace img {

class CPackBitsComp : public CDataComp {
 public:
  int64_t GetMaxSize(int lines, int lineBytes) override;
  // Only dst, packed and packedLen are used; the result is the bytes produced (0 on bad data).
  int64_t Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                     int64_t packedLen) override;
  int64_t Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes) override;
  std::unique_ptr<CDataComp> NewSame() const override;

  // Direct entry points for callers outside the blocks. Encode needs packbits::MaxEncodedSize(count)
  // bytes at dst. Decode returns the bytes produced, or -1 when the data would pass dstSize or ends
  // inside a run.
  static size_t Encode(BYTE* dst, const BYTE* src, size_t count);
  static int64_t Decode(BYTE* dst, size_t dstSize, const BYTE* src, size_t count);
};

}  // namespace img

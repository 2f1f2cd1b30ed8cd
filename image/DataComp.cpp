/*
 * Packs pixel blocks by copying them unchanged, and makes the codec object that belongs to a codec
 * id. Both copies are bounded by BlockBytes, so a destination of that size is enough in either
 * direction.
 */
#include "image/DataComp.h"

#include <cstring>

#include "image/PackBitsComp.h"
#include "image/PngComp.h"
#include "image/Rle8Comp.h"
#include "image/VelComp.h"

namespace img {

int64_t CDataComp::GetMaxSize(int lines, int lineBytes) { return BlockBytes(lines, lineBytes); }

int64_t CDataComp::Decompress(BYTE* dst, const BYTE* packed, int lines, int, int lineBytes, int64_t packedLen) {
  // A packedLen below the block size is accepted and leaves the rest of dst untouched: 10 lines of
  // 4 bytes take 0 to 40.
  if (!dst || !packed || packedLen < 0 || packedLen > BlockBytes(lines, lineBytes)) return 0;
  std::memcpy(dst, packed, static_cast<size_t>(packedLen));
  return 1;
}

int64_t CDataComp::Compress(BYTE* dst, const BYTE* src, int lines, int, int lineBytes) {
  const int64_t n = BlockBytes(lines, lineBytes);
  if (!dst || !src || n == 0) return 0;
  std::memcpy(dst, src, static_cast<size_t>(n));
  return n;
}

std::unique_ptr<CDataComp> CDataComp::NewSame() const { return std::make_unique<CDataComp>(); }

std::unique_ptr<CDataComp> NewCodec(int codecId) {
  // The mask lets work file ids share these codecs: 256 gives 0, the copy codec, and 260 gives 4,
  // PNG.
  switch (codecId & 0xFF) {
    case kCodecCopy:
      return std::make_unique<CDataComp>();
    case kCodecRunLength:
      return std::make_unique<CVelComp>();
    case kCodecRle8:
      return std::make_unique<CRle8Comp>();
    case kCodecPackBits:
      return std::make_unique<CPackBitsComp>();
    case kCodecPng:
      return std::make_unique<CPngComp>(CPngComp::kColourRgb);
    default:
      return nullptr;
  }
}

}  // namespace img

#pragma once
// The codec interface of packed pixel blocks. The class itself is the plain copy codec.
//
// A block of `lines` rows, each `lineBytes` long, one after another. Every decoder writes at most
// lines x lineBytes bytes to its destination and reads at most `packedLen` bytes of packed input;
// data that would need more is refused with 0.

#include <cstdint>
#include <memory>

#include "platform/core/Types.h"

namespace img {

class CDataComp {
 public:
  CDataComp() = default;
  virtual ~CDataComp() = default;
  CDataComp(const CDataComp&) = delete;
  CDataComp& operator=(const CDataComp&) = delete;

  // The largest packed size this codec can produce for that many lines of that stride.
  virtual int64_t GetMaxSize(int lines, int lineBytes);
  // Non-zero on success, 0 on failure.
  virtual int64_t Decompress(BYTE* dst, const BYTE* packed, int lines, int width, int lineBytes,
                             int64_t packedLen);
  // Packed length in bytes, 0 on failure. dst holds GetMaxSize(lines, lineBytes) bytes.
  virtual int64_t Compress(BYTE* dst, const BYTE* src, int lines, int width, int lineBytes);
  virtual std::unique_ptr<CDataComp> NewSame() const;

  // The destination size every decoder is bounded by.
  static int64_t BlockBytes(int lines, int lineBytes) {
    return lines > 0 && lineBytes > 0 ? static_cast<int64_t>(lines) * lineBytes : 0;
  }
};

// Low 8 bits of a codec id.
enum CodecKind : int {
  kCodecCopy = 0,
  kCodecRunLength = 1,
  kCodecRle8 = 2,
  kCodecPackBits = 3,
  kCodecPng = 4,
};
// Codec ids of 100 and more keep their packed bytes in a work file.
constexpr int kWorkFileCodecBase = 100;
constexpr int kWorkFileCodec = 256;

// A fresh codec for the low 8 bits of a codec id; null when no codec has that number.
std::unique_ptr<CDataComp> NewCodec(int codecId);

}  // namespace img

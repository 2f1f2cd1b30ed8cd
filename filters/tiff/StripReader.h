#pragma once
// The coded bytes of a page's strips as the decoders take them: each strip read from where its
// offset says with positioned reads of its byte count, or of a block where the count is smaller,
// so that no seek comes between two strips and the small strips that follow one another in a file
// come from one read. A count larger than what the file holds reads what is there; a strip larger
// than the buffer's limit, an unknown count, or a decoder that wants bytes past the count (a count
// that is too small) get further blocks from the file.

#include <cstdint>
#include <vector>

#include "filters/common/File.h"
#include "platform/core/ByteStream.h"

namespace flt {

class StripReader final : public plat::ByteSource {
 public:
  // The most one read takes; larger strips come in pieces of this size, so memory stays bounded.
  static constexpr uint64_t kMaxRead = 1 << 20;
  // The blocks read when the count is unknown or has been used up.
  static constexpr uint64_t kBlock = 65536;
  // Read with the strip's count: the decoders' bit buffers look up to eight bytes ahead, and without
  // these a strip that ends where its count says would still cost a read past it.
  static constexpr uint64_t kLookAhead = 16;

  explicit StripReader(File* file);

  // Starts the strip at `offset`; `byteCount` 0 when the file gives none.
  void Begin(uint64_t offset, uint64_t byteCount);
  int64_t Read(uint8_t* out, size_t n) override;
  // Hands the rest of the buffer out in place, reading on first when it is empty.
  size_t Next(const uint8_t** data, uint8_t* scratch, size_t scratchSize) override;
  // The next byte into *byte; false when the file has ended or a read failed.
  bool ReadByte(uint8_t* byte) {
    if (pos_ == count_ && !Fill()) return false;
    *byte = buffer_[pos_++];
    return true;
  }

 private:
  bool Fill();

  File* file_;
  uint64_t fileSize_ = 0;
  uint64_t next_ = 0;       // file offset of the next read
  uint64_t bufferStart_ = UINT64_MAX;  // file offset of the buffer's first byte
  uint64_t countLeft_ = 0;  // bytes of the strip's count not read yet
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, count_ = 0;
};

}  // namespace flt

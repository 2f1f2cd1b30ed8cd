#pragma once
// The decoder's buffered view of its source: 64 KB reads, absolute positions, and the two bytes of
// a marker that the bit reader met handed back, even across a refill.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/ByteStream.h"

namespace jpeg {

class JpegInput {
 public:
  static constexpr size_t kBlockSize = 65536;

  // Reads from `source`, whose current position is `offset`.
  void Attach(plat::ByteSource& source, uint64_t offset);
  void Release();
  bool IsAllocated() const { return !buffer_.empty(); }

  // The next byte, or -1 at the end of the data or on a failed read.
  int ReadByte() {
    if (pos_ < end_ || Refill()) return buffer_[pos_++];
    return -1;
  }
  bool Read(uint8_t* out, size_t n);
  bool Seek(uint64_t offset);
  bool Skip(uint64_t n) { return Seek(Tell() + n); }
  uint64_t Tell() const { return base_ + (pos_ - kKeep); }
  // The bytes buffered after the read position, for readers that take several at once.
  size_t Available(const uint8_t*& at) const {
    at = buffer_.data() + pos_;
    return end_ - pos_;
  }
  void Advance(size_t n) { pos_ += n; }
  // Steps back over the last two bytes read (a 0xFF and a marker code).
  void PutBackTwo() { pos_ -= 2; }

 private:
  static constexpr size_t kKeep = 2;
  bool Refill();

  plat::ByteSource* source_ = nullptr;
  std::vector<uint8_t> buffer_;
  size_t pos_ = kKeep;
  size_t end_ = kKeep;
  uint64_t base_ = 0;  // source offset of buffer_[kKeep]
};

}  // namespace jpeg

#pragma once
// A left-aligned bit buffer over a byte source. When the source ends it hands out two zero bytes
// once; a code that needs bits beyond those means the data ended too early.

#include <cstddef>
#include <cstdint>

#include "platform/core/ByteStream.h"

namespace flt {

class BitReader {
 public:
  void Reset(plat::ByteSource* source, bool reverseBits);

  // Makes at least n (<= 32) bits visible to Peek unless the data have ended; bits past the end read 0.
  void Ensure(int n) {
    if (bits_ < n) Refill();
  }
  uint32_t Peek(int n) const { return static_cast<uint32_t>(buf_ >> (64 - n)); }
  // False when fewer bits are left than asked for.
  bool Consume(int n) {
    if (n > bits_) {
      bits_ = padBits_ = 0;
      buf_ = 0;
      return false;
    }
    buf_ <<= n;
    bits_ -= n;
    if (padBits_ > bits_) padBits_ = bits_;
    return true;
  }
  // Drops the bits up to the next byte boundary of the stream.
  void AlignToByte() { Consume(bits_ & 7); }
  bool Exhausted() const { return exhausted_ && bits_ == 0; }
  // A code of n bits from here would reach past the end of the data.
  bool ReachesEnd(int n) const { return padded_ && bits_ - padBits_ < n; }

 private:
  void Refill();
  bool NextBlock();

  uint64_t buf_ = 0;
  int bits_ = 0;
  int padBits_ = 0;  // how many of the last bits_ are the zero padding
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  plat::ByteSource* source_ = nullptr;
  uint8_t scratch_[512];  // for a source that holds no bytes of its own
  bool reverse_ = false;
  bool padded_ = false;
  bool exhausted_ = false;
};

}  // namespace flt

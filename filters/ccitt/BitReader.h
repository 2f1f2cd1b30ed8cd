#pragma once
// A left-aligned bit buffer over a byte source. When the source ends it hands out two zero bytes
// once; a code that needs bits beyond those means the data ended too early.

#include <cstddef>
#include <cstdint>

#include "platform/core/ByteOrder.h"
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

  // For a decoder's inner loop that keeps the buffer in registers while only data bits are left:
  // the visible bits (left-aligned) and their count, and setting them back after consuming some.
  bool HoldsOnlyData() const { return padBits_ == 0; }
  uint64_t Window() const { return buf_; }
  int Available() const { return bits_; }
  void SetWindow(uint64_t buf, int bits) {
    buf_ = buf;
    bits_ = bits;
  }
  // Tops up such a window of at most 56 bits with the whole bytes that fit, from eight bytes of the
  // data at hand; false (nothing taken) near the end of a block, or when the bits come reversed.
  bool TopUp(uint64_t& buf, int& bits) {
    if (reverse_ || end_ - p_ < 8) return false;
    const int take = (64 - bits) >> 3;
    buf |= (plat::ReadBE64(p_) & ~uint64_t{0} << (64 - 8 * take)) >> bits;
    bits += 8 * take;
    p_ += take;
    return true;
  }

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

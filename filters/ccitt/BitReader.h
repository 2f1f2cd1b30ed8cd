#pragma once
// A left-aligned bit buffer over a byte source. When the source ends it hands out two zero bytes
// once; a code that needs bits beyond those means the data ended too early.

#include <cstddef>
#include <cstdint>

#include "platform/core/ByteOrder.h"
#include "platform/core/ByteStream.h"

namespace flt {

// Each of the eight bytes reversed bit for bit, as kBitReversed does one.
constexpr uint64_t ReverseBitsOfBytes(uint64_t v) {
  v = (v >> 1 & 0x5555555555555555) | (v & 0x5555555555555555) << 1;
  v = (v >> 2 & 0x3333333333333333) | (v & 0x3333333333333333) << 2;
  return (v >> 4 & 0x0F0F0F0F0F0F0F0F) | (v & 0x0F0F0F0F0F0F0F0F) << 4;
}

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

  // For a decoder's inner loop that keeps the reader in registers while only data bits are left:
  // the visible bits (left-aligned), their count and the rest of the block at hand, taken out and
  // put back after consuming some. Stores into the decoder's lists cannot then make the compiler
  // read the reader's members again.
  struct Window {
    uint64_t buf;
    int bits;
    const uint8_t* p;
    const uint8_t* end;
    bool reverse;
  };
  bool HoldsOnlyData() const { return padBits_ == 0; }
  Window TakeWindow() const { return {buf_, bits_, p_, end_, reverse_}; }
  // The bits past the count are dropped: TopUp leaves part of a byte there.
  void PutWindow(const Window& w) {
    buf_ = w.bits > 0 ? w.buf & ~uint64_t{0} << (64 - w.bits) : 0;
    bits_ = w.bits;
    p_ = w.p;
  }
  // Tops up a window of fewer than 64 bits to 56 or more from eight bytes of the block (reversed bit
  // for bit when the data come least significant bit first), taking the whole bytes that fit; the
  // bits after the count are then those of the next byte, not zeros. False (nothing taken) near the
  // end of a block.
  // The order is a template argument, so that a loop for one order tests it nowhere.
  template <bool kReverse>
  static bool TopUp(Window& w) {
    if (w.end - w.p < 8) return false;
    uint64_t v = plat::ReadBE64(w.p);
    if (kReverse) v = ReverseBitsOfBytes(v);
    w.buf |= v >> w.bits;
    w.p += (63 - w.bits) >> 3;
    w.bits |= 56;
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

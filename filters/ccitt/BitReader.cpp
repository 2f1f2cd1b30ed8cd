/*
 * Keeps the 64-bit buffer filled for Peek and Consume. Refill takes bytes from the current block
 * and calls NextBlock when it runs dry; that asks the source, then serves the padding once, then
 * reports exhaustion until Reset.
 */
#include "filters/ccitt/BitReader.h"

#include "filters/ccitt/BitReversal.h"

namespace flt {
namespace {

constexpr uint8_t kPadding[2] = {0, 0};

}  // namespace

void BitReader::Reset(plat::ByteSource* source, bool reverseBits) {
  *this = BitReader{};
  source_ = source;
  reverse_ = reverseBits;
}

bool BitReader::NextBlock() {
  if (exhausted_) return false;
  const uint8_t* data = nullptr;
  size_t n = padded_ ? 0 : source_->Next(&data, scratch_, sizeof scratch_);
  if (n == 0) {
    if (padded_) {
      exhausted_ = true;
      return false;
    }
    padded_ = true;
    p_ = kPadding;
    end_ = kPadding + 2;
    return true;
  }
  p_ = data;
  end_ = data + n;
  return true;
}

void BitReader::Refill() {
  while (bits_ <= 56) {
    if (p_ == end_ && !NextBlock()) return;
    // The two padding bytes never pass the eight-byte test, so padBits_ needs counting only on the
    // byte path below.
    if (!reverse_ && end_ - p_ >= 8 && bits_ <= 32) {
      // Four bytes at once on the common path.
      uint32_t v = (uint32_t{p_[0]} << 24) | (uint32_t{p_[1]} << 16) | (uint32_t{p_[2]} << 8) | p_[3];
      buf_ |= static_cast<uint64_t>(v) << (32 - bits_);
      bits_ += 32;
      p_ += 4;
      continue;
    }
    uint8_t b = reverse_ ? kBitReversed[*p_] : *p_;
    ++p_;
    buf_ |= static_cast<uint64_t>(b) << (56 - bits_);
    bits_ += 8;
    if (padded_) padBits_ += 8;
  }
}

}  // namespace flt

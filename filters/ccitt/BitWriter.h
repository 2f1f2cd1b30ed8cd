#pragma once
// Packs codes from the most significant bit on. Whole bytes go to the caller's row buffer; the
// partial byte stays here and carries over into the next row.

#include <cstdint>

namespace flt {

class BitWriter {
 public:
  struct State {
    uint64_t acc = 0;
    int bits = 0;
  };

  void Reset() { state_ = {}; }
  void Begin(uint8_t* out) { out_ = out; }
  // len <= 24.
  void Put(uint32_t code, int len) {
    state_.acc |= static_cast<uint64_t>(code) << (64 - state_.bits - len);
    state_.bits += len;
    if (state_.bits >= 32) {
      uint32_t top = static_cast<uint32_t>(state_.acc >> 32);
      out_[0] = static_cast<uint8_t>(top >> 24);
      out_[1] = static_cast<uint8_t>(top >> 16);
      out_[2] = static_cast<uint8_t>(top >> 8);
      out_[3] = static_cast<uint8_t>(top);
      out_ += 4;
      state_.acc <<= 32;
      state_.bits -= 32;
    }
  }
  // Moves the complete bytes out; returns the end of what was written.
  uint8_t* FlushBytes() {
    while (state_.bits >= 8) {
      *out_++ = static_cast<uint8_t>(state_.acc >> 56);
      state_.acc <<= 8;
      state_.bits -= 8;
    }
    return out_;
  }
  // Fills the partial byte with 0 bits.
  void PadToByte() {
    if (state_.bits & 7) state_.bits += 8 - (state_.bits & 7);
  }
  bool Aligned() const { return (state_.bits & 7) == 0; }

  const State& Save() const { return state_; }
  void Restore(const State& s) { state_ = s; }

 private:
  State state_;
  uint8_t* out_ = nullptr;
};

}  // namespace flt

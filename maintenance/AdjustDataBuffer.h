#pragma once
// The maintenance document's column bitmap: one bit per image column, bit 7 of byte 0 first,
// with the number of bits set. The calibration marks and the sensor dialogs' defective pixels
// live in it.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace maint {

struct AdjustDataBuffer {
  std::vector<uint8_t> bytes;
  int count = 0;   // bits set
  int offset = 0;  // column offset subtracted when the defective-pixel columns are drawn

  // nBytes zeroed bytes (none for a negative size).
  void Alloc(int nBytes) {
    bytes.assign(static_cast<size_t>(std::max(nBytes, 0)), 0);
    count = 0;
  }
  void Clear() {
    std::fill(bytes.begin(), bytes.end(), 0);
    count = 0;
  }
  int Size() const { return static_cast<int>(bytes.size()); }
  bool Test(int bit) const {
    return bit >= 0 && bit / 8 < Size() && (bytes[static_cast<size_t>(bit / 8)] & (0x80 >> (bit % 8))) != 0;
  }
  // Flips a bit inside the buffer; -> false for a bit outside it.
  bool Toggle(int bit) {
    if (bit < 0 || bit / 8 >= Size()) return false;
    uint8_t& byte = bytes[static_cast<size_t>(bit / 8)];
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    byte ^= mask;
    count += (byte & mask) ? 1 : -1;
    return true;
  }
};

}  // namespace maint

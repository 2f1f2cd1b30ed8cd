#pragma once
// Every byte reversed bit for bit, for data stored least significant bit first.

#include <array>
#include <cstdint>

namespace flt {

constexpr std::array<uint8_t, 256> MakeBitReversal() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    for (int b = 0; b < 8; ++b)
      if (i & (1 << b)) t[i] = static_cast<uint8_t>(t[i] | 0x80 >> b);
  return t;
}
inline constexpr std::array<uint8_t, 256> kBitReversed = MakeBitReversal();

}  // namespace flt

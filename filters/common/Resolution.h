#pragma once
// Dots per inch from a resolution as a file states it. The conversion is rounded once, at the
// end: a file of 157.48 dots per centimetre is a 400 dpi file, not 398.

#include <cstdint>

namespace flt {

// numerator / denominator dots per inch, or per centimetre; 0 when either is 0.
constexpr uint64_t DotsPerInch(uint64_t numerator, uint64_t denominator, bool perCentimetre) {
  if (numerator == 0 || denominator == 0) return 0;
  if (perCentimetre) return (numerator * 254 + denominator * 50) / (denominator * 100);
  return (numerator + denominator / 2) / denominator;
}

}  // namespace flt

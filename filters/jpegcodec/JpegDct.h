#pragma once
// The integer DCT pair of the codec (Loeffler, Ligtenberg and Moschytz, 13-bit constants).

#include <cstddef>
#include <cstdint>

namespace jpeg {

// Level-shifted samples in column-major order (columns[8c + r] is row r, column c) to 8 times
// their DCT, in natural order.
void ForwardDct(const int32_t* columns, int32_t* out);

// Dequantised coefficients in natural order to samples. `rangeLimit` points at entry 384 of the
// range-limit table; rows of the result are `stride` bytes apart. The coefficients must lie
// within +-kMaxDequantised.
void InverseDct(const int32_t* coefficients, const uint8_t* rangeLimit, uint8_t* out, ptrdiff_t stride);

// The range-limit index of every sample of a block whose only input is the first-pass value `w0`
// of its DC coefficient (4 x the dequantised DC).
inline int DcOnlySample(int32_t w0) { return ((w0 + 16) >> 5) & 1023; }

// The largest coefficient magnitude for which neither pass of the inverse DCT can leave 32 bits:
// every 8-bit baseline coefficient, with its quantisation rounding, stays below it.
constexpr int32_t kMaxDequantised = 1172;

}  // namespace jpeg

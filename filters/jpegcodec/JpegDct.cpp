#include "filters/jpegcodec/JpegDct.h"

#include "filters/jpegcodec/JpegTarget.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif


namespace jpeg {

namespace {

constexpr int32_t kFix0_298 = 2446;
constexpr int32_t kFix0_390 = 3196;
constexpr int32_t kFix0_541 = 4433;
constexpr int32_t kFix0_765 = 6270;
constexpr int32_t kFix0_899 = 7373;
constexpr int32_t kFix1_175 = 9633;
constexpr int32_t kFix1_501 = 12299;
constexpr int32_t kFix1_847 = 15137;
constexpr int32_t kFix1_961 = 16069;
constexpr int32_t kFix2_053 = 16819;
constexpr int32_t kFix2_562 = 20995;
constexpr int32_t kFix3_072 = 25172;

// Both descaling shifts of the inverse round to nearest: plain truncation darkens every sample by
// half a level on average, and colour conversion then carries that to three levels.
constexpr int32_t kPass1Round = 1 << 10;
constexpr int32_t kPass2Round = 1 << 17;

// The odd half of both passes, in place: {t4, t5, t6, t7} of the forward pass or {i7, i5, i3, i1}
// of the inverse one.
inline void OddPart(int32_t (&a)[4]) {
  int32_t z1 = a[0] + a[3], z2 = a[1] + a[2], z3 = a[0] + a[2], z4 = a[1] + a[3];
  int32_t z5 = (z3 + z4) * kFix1_175;
  int32_t p0 = a[0] * kFix0_298, p1 = a[1] * kFix2_053, p2 = a[2] * kFix3_072, p3 = a[3] * kFix1_501;
  z1 *= -kFix0_899;
  z2 *= -kFix2_562;
  z3 = z3 * -kFix1_961 + z5;
  z4 = z4 * -kFix0_390 + z5;
  a[0] = p0 + z1 + z3;
  a[1] = p1 + z2 + z4;
  a[2] = p2 + z2 + z3;
  a[3] = p3 + z1 + z4;
}

// One forward pass over 8 values `step` apart. The first pass keeps two extra bits of precision.
// Eight 1-D forward transforms side by side: lane c of in[8k + c] is input k of transform c.
// The first pass keeps two extra bits of precision (outputs 0 and 4 scaled up by 4, the others
// descaled by 11); the second removes them (2 and 15).
template <bool kFirst>
inline void ForwardPass8(const int32_t* in, int32_t (&out)[8][8]) {
  constexpr int kShift = kFirst ? 11 : 15;
  for (int c = 0; c < 8; ++c) {
    int32_t d0 = in[c], d1 = in[8 + c], d2 = in[16 + c], d3 = in[24 + c];
    int32_t d4 = in[32 + c], d5 = in[40 + c], d6 = in[48 + c], d7 = in[56 + c];
    int32_t t0 = d0 + d7, t7 = d0 - d7, t1 = d1 + d6, t6 = d1 - d6;
    int32_t t2 = d2 + d5, t5 = d2 - d5, t3 = d3 + d4, t4 = d3 - d4;

    int32_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    out[0][c] = kFirst ? (t10 + t11) * 4 : (t10 + t11) >> 2;
    out[4][c] = kFirst ? (t10 - t11) * 4 : (t10 - t11) >> 2;
    int32_t z1 = (t12 + t13) * kFix0_541;
    out[2][c] = (z1 + t13 * kFix0_765) >> kShift;
    out[6][c] = (z1 - t12 * kFix1_847) >> kShift;

    int32_t odd[4] = {t4, t5, t6, t7};
    OddPart(odd);
    out[7][c] = odd[0] >> kShift;
    out[5][c] = odd[1] >> kShift;
    out[3][c] = odd[2] >> kShift;
    out[1][c] = odd[3] >> kShift;
  }
}

// Eight 1-D inverse transforms side by side: lane c of in[k] is input k of transform c. Written
// lane-wise so that the compiler can keep each step in one vector register.
inline void InversePass8(const int32_t* in, int32_t (&out)[8][8], int32_t round, int shift) {
  for (int c = 0; c < 8; ++c) {
    int32_t i0 = in[c], i1 = in[8 + c], i2 = in[16 + c], i3 = in[24 + c];
    int32_t i4 = in[32 + c], i5 = in[40 + c], i6 = in[48 + c], i7 = in[56 + c];
    int32_t z1 = (i2 + i6) * kFix0_541;
    int32_t t2 = z1 - i6 * kFix1_847;
    int32_t t3 = z1 + i2 * kFix0_765;
    int32_t t0 = (i0 + i4) * 8192 + round;
    int32_t t1 = (i0 - i4) * 8192 + round;
    int32_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    int32_t a[4] = {i7, i5, i3, i1};
    OddPart(a);
    out[0][c] = (t10 + a[3]) >> shift;
    out[7][c] = (t10 - a[3]) >> shift;
    out[1][c] = (t11 + a[2]) >> shift;
    out[6][c] = (t11 - a[2]) >> shift;
    out[2][c] = (t12 + a[1]) >> shift;
    out[5][c] = (t12 - a[1]) >> shift;
    out[3][c] = (t13 + a[0]) >> shift;
    out[4][c] = (t13 - a[0]) >> shift;
  }
}

// Every sample of the block is `v`.
inline void FillBlock(uint8_t* out, ptrdiff_t stride, uint8_t v) {
  for (int y = 0; y < 8; ++y) std::memset(out + y * stride, v, 8);
}

}  // namespace

JPEG_VECTOR_CLONES
void ForwardDctPlain(const int32_t* columns, int32_t* out) {
  // Pass one transforms the rows (lane r of input k is sample (r, k)); pass two the columns.
  int32_t rows[8][8], transposed[8][8], result[8][8];
  ForwardPass8<true>(columns, rows);
  for (int k = 0; k < 8; ++k)
    for (int r = 0; r < 8; ++r) transposed[r][k] = rows[k][r];
  ForwardPass8<false>(&transposed[0][0], result);
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) out[8 * v + u] = result[v][u];
}

// The rounding terms ride on the DC input (t0 and t1 feed every output), as adding them to every
// output would; the shortcuts of blocks with zero AC inputs are not needed when eight columns go at once.
JPEG_VECTOR_CLONES
void InverseDctPlain(const int32_t* coefficients, uint8_t* out, ptrdiff_t stride) {
  int32_t work[8][8], columns[8][8], samples[8][8];
  InversePass8(coefficients, work, kPass1Round, 11);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) columns[c][r] = work[r][c];
  InversePass8(&columns[0][0], samples, kPass2Round, 18);
  uint8_t bytes[8][8];
  for (int c = 0; c < 8; ++c)
    for (int r = 0; r < 8; ++r) bytes[c][r] = SampleFromDescaled(samples[c][r]);
  for (int r = 0; r < 8; ++r, out += stride)
    for (int c = 0; c < 8; ++c) out[c] = bytes[c][r];
}

#if defined(__x86_64__)
namespace {

// The same transform on eight 16-bit lanes. Every product of the scalar passes is a constant
// times an input, so each output is a sum of inputs times summed constants: pmaddwd forms two of
// those terms at once in 32 bits, and the sums are the scalar ones exactly (no step of either
// can leave 32 bits). Only the first pass's outputs are narrowed to 16 bits for the second pass;
// below kMaxSimdInput they fit (the largest sum of the constants' magnitudes of any output is
// 61214, and 61214 x 1096 + 1024 < 2^15 x 2^11), and the second pass's outputs, below 2^13, always do.
constexpr int32_t kMaxSimdInput = 1096;

struct Wide {
  __m128i lo, hi;
};

inline __m128i Constants(int16_t a, int16_t b) {
  return _mm_set_epi16(b, a, b, a, b, a, b, a);
}
// x * a + y * b per lane, in 32 bits.
inline Wide Mul2(__m128i x, __m128i y, __m128i ab) {
  return {_mm_madd_epi16(_mm_unpacklo_epi16(x, y), ab), _mm_madd_epi16(_mm_unpackhi_epi16(x, y), ab)};
}
inline Wide operator+(Wide a, Wide b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
inline Wide operator-(Wide a, Wide b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }
template <int kShift>
inline Wide Shift(Wide a) {
  return {_mm_srai_epi32(a.lo, kShift), _mm_srai_epi32(a.hi, kShift)};
}

// OddPart of both passes on 16-bit lanes: {x0, x1, x2, x3} of the scalar form, with z1-z5
// expanded into one constant per input; a[k] of the scalar form is out[k].
inline void OddPartSse2(__m128i x0, __m128i x1, __m128i x2, __m128i x3, Wide (&out)[4]) {
  auto sum = [&](int32_t c0, int32_t c3, int32_t c2, int32_t c1) {
    return Mul2(x0, x3, Constants(static_cast<int16_t>(c0), static_cast<int16_t>(c3))) +
           Mul2(x2, x1, Constants(static_cast<int16_t>(c2), static_cast<int16_t>(c1)));
  };
  // a[0] = p0 + z1 + z3, a[1] = p1 + z2 + z4, a[2] = p2 + z2 + z3, a[3] = p3 + z1 + z4.
  out[0] = sum(kFix0_298 - kFix0_899 - kFix1_961 + kFix1_175, kFix1_175 - kFix0_899, kFix1_175 - kFix1_961,
               kFix1_175);
  out[1] = sum(kFix1_175, kFix1_175 - kFix0_390, kFix1_175 - kFix2_562,
               kFix2_053 - kFix2_562 - kFix0_390 + kFix1_175);
  out[2] = sum(kFix1_175 - kFix1_961, kFix1_175, kFix3_072 - kFix2_562 - kFix1_961 + kFix1_175,
               kFix1_175 - kFix2_562);
  out[3] = sum(kFix1_175 - kFix0_899, kFix1_501 - kFix0_899 - kFix0_390 + kFix1_175, kFix1_175,
               kFix1_175 - kFix0_390);
}

template <int kShift>
inline __m128i Narrow(Wide a) {
  return _mm_packs_epi32(_mm_srai_epi32(a.lo, kShift), _mm_srai_epi32(a.hi, kShift));
}

template <int kShift>
inline void InversePassSse2(const __m128i (&in)[8], __m128i (&out)[8], int32_t round) {
  const __m128i r = _mm_set1_epi32(round);
  const Wide rounding{r, r};
  // Even half: t0, t1 from inputs 0 and 4; t2, t3 from 2 and 6 (z1 = (i2 + i6) x 0.541 expanded).
  Wide t0 = Mul2(in[0], in[4], Constants(8192, 8192)) + rounding;
  Wide t1 = Mul2(in[0], in[4], Constants(8192, -8192)) + rounding;
  Wide t3 = Mul2(in[2], in[6], Constants(kFix0_541 + kFix0_765, kFix0_541));
  Wide t2 = Mul2(in[2], in[6], Constants(kFix0_541, kFix0_541 - kFix1_847));
  Wide t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  // Odd half: OddPart on {i7, i5, i3, i1}.
  Wide odd[4];
  OddPartSse2(in[7], in[5], in[3], in[1], odd);
  Wide a0 = odd[0], a1 = odd[1], a2 = odd[2], a3 = odd[3];
  out[0] = Narrow<kShift>(t10 + a3);
  out[7] = Narrow<kShift>(t10 - a3);
  out[1] = Narrow<kShift>(t11 + a2);
  out[6] = Narrow<kShift>(t11 - a2);
  out[2] = Narrow<kShift>(t12 + a1);
  out[5] = Narrow<kShift>(t12 - a1);
  out[3] = Narrow<kShift>(t13 + a0);
  out[4] = Narrow<kShift>(t13 - a0);
}

inline void Transpose8x16(__m128i (&m)[8]) {
  __m128i a0 = _mm_unpacklo_epi16(m[0], m[1]), a1 = _mm_unpackhi_epi16(m[0], m[1]);
  __m128i a2 = _mm_unpacklo_epi16(m[2], m[3]), a3 = _mm_unpackhi_epi16(m[2], m[3]);
  __m128i a4 = _mm_unpacklo_epi16(m[4], m[5]), a5 = _mm_unpackhi_epi16(m[4], m[5]);
  __m128i a6 = _mm_unpacklo_epi16(m[6], m[7]), a7 = _mm_unpackhi_epi16(m[6], m[7]);
  __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  m[0] = _mm_unpacklo_epi64(b0, b4);
  m[1] = _mm_unpackhi_epi64(b0, b4);
  m[2] = _mm_unpacklo_epi64(b1, b5);
  m[3] = _mm_unpackhi_epi64(b1, b5);
  m[4] = _mm_unpacklo_epi64(b2, b6);
  m[5] = _mm_unpackhi_epi64(b2, b6);
  m[6] = _mm_unpacklo_epi64(b3, b7);
  m[7] = _mm_unpackhi_epi64(b3, b7);
}

// The forward transform on 16-bit lanes, with the same sums as the plain one. Pass one's outputs
// lie within +-4096 (its largest output is 4 x a sum of eight samples), so the sums of two and of
// four of them that pass two forms stay within 16 bits; its DC and middle outputs, sums of eight,
// are formed in 32 bits.
struct ForwardSums {
  __m128i t10, t11;  // outputs 0 and 4 are their sum and difference
  Wide even[2];      // outputs 2 and 6 before the descaling shift
  Wide odd[4];       // outputs 7, 5, 3, 1 before it
};

inline ForwardSums ForwardPassSse2(const __m128i (&d)[8]) {
  __m128i t0 = _mm_add_epi16(d[0], d[7]), t7 = _mm_sub_epi16(d[0], d[7]);
  __m128i t1 = _mm_add_epi16(d[1], d[6]), t6 = _mm_sub_epi16(d[1], d[6]);
  __m128i t2 = _mm_add_epi16(d[2], d[5]), t5 = _mm_sub_epi16(d[2], d[5]);
  __m128i t3 = _mm_add_epi16(d[3], d[4]), t4 = _mm_sub_epi16(d[3], d[4]);
  ForwardSums s;
  s.t10 = _mm_add_epi16(t0, t3);
  s.t11 = _mm_add_epi16(t1, t2);
  __m128i t13 = _mm_sub_epi16(t0, t3), t12 = _mm_sub_epi16(t1, t2);
  s.even[0] = Mul2(t12, t13, Constants(kFix0_541, kFix0_541 + kFix0_765));
  s.even[1] = Mul2(t12, t13, Constants(kFix0_541 - kFix1_847, kFix0_541));
  OddPartSse2(t4, t5, t6, t7, s.odd);
  return s;
}

void ForwardDctSse2(const int32_t* columns, int32_t* out) {
  __m128i d[8];
  for (int k = 0; k < 8; ++k) {
    const __m128i* p = reinterpret_cast<const __m128i*>(columns + 8 * k);
    d[k] = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
  }
  // Pass one: lane r of d[k] is sample (r, k); the outputs are the rows' coefficients.
  ForwardSums first = ForwardPassSse2(d);
  __m128i rows[8];
  rows[0] = _mm_slli_epi16(_mm_add_epi16(first.t10, first.t11), 2);
  rows[4] = _mm_slli_epi16(_mm_sub_epi16(first.t10, first.t11), 2);
  rows[2] = Narrow<11>(first.even[0]);
  rows[6] = Narrow<11>(first.even[1]);
  for (int k = 0; k < 4; ++k) rows[7 - 2 * k] = Narrow<11>(first.odd[k]);
  // Pass two: lane u of rows[k] is coefficient u of row k; output v comes out in natural order.
  Transpose8x16(rows);
  ForwardSums second = ForwardPassSse2(rows);
  Wide result[8];
  result[0] = Shift<2>(Mul2(second.t10, second.t11, Constants(1, 1)));
  result[4] = Shift<2>(Mul2(second.t10, second.t11, Constants(1, -1)));
  result[2] = Shift<15>(second.even[0]);
  result[6] = Shift<15>(second.even[1]);
  for (int k = 0; k < 4; ++k) result[7 - 2 * k] = Shift<15>(second.odd[k]);
  for (int v = 0; v < 8; ++v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * v), result[v].lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * v + 4), result[v].hi);
  }
}

// False (nothing written) when an input, once clamped, lies beyond kMaxSimdInput.
bool InverseDctSse2(int32_t* coefficients, uint8_t* out, ptrdiff_t stride) {
  __m128i rows[8];
  __m128i large = _mm_setzero_si128(), ac = _mm_setzero_si128();
  const __m128i maxInput = _mm_set1_epi16(kMaxDequantised), minInput = _mm_set1_epi16(-kMaxDequantised);
  const __m128i limit = _mm_set1_epi16(kMaxSimdInput), negativeLimit = _mm_set1_epi16(-kMaxSimdInput);
  for (int r = 0; r < 8; ++r) {
    __m128i* p = reinterpret_cast<__m128i*>(coefficients + 8 * r);
    // Saturation to 16 bits and then the clamp are the clamp of the 32-bit value.
    rows[r] = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)), minInput),
                            maxInput);
    _mm_storeu_si128(p, _mm_setzero_si128());
    _mm_storeu_si128(p + 1, _mm_setzero_si128());
    large = _mm_or_si128(large, _mm_or_si128(_mm_cmpgt_epi16(rows[r], limit), _mm_cmplt_epi16(rows[r], negativeLimit)));
    ac = _mm_or_si128(ac, r == 0 ? _mm_srli_si128(rows[0], 2) : rows[r]);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(ac, _mm_setzero_si128())) == 0xFFFF) {
    FillBlock(out, stride, DcOnlySample(4 * static_cast<int16_t>(_mm_cvtsi128_si32(rows[0]))));
    return true;
  }
  if (_mm_movemask_epi8(large) != 0) {
    // The plain path takes the clamped inputs back.
    for (int r = 0; r < 8; ++r) {
      __m128i sign = _mm_srai_epi16(rows[r], 15);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + 8 * r), _mm_unpacklo_epi16(rows[r], sign));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + 8 * r + 4), _mm_unpackhi_epi16(rows[r], sign));
    }
    return false;
  }
  // Pass one runs down the columns (lane c of row k is input k of column c), as the plain one.
  __m128i work[8];
  InversePassSse2<11>(rows, work, kPass1Round);
  Transpose8x16(work);
  __m128i samples[8];
  InversePassSse2<18>(work, samples, kPass2Round);
  // samples[c] lane r is the sample at row r, column c: back to rows, then the range limit.
  Transpose8x16(samples);
  const __m128i low10 = _mm_set1_epi16(1023), sign = _mm_set1_epi16(512), bias = _mm_set1_epi16(512 - 128);
  for (int r = 0; r < 8; r += 2) {
    __m128i s0 = _mm_sub_epi16(_mm_xor_si128(_mm_and_si128(samples[r], low10), sign), bias);
    __m128i s1 = _mm_sub_epi16(_mm_xor_si128(_mm_and_si128(samples[r + 1], low10), sign), bias);
    __m128i bytes = _mm_packus_epi16(s0, s1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * stride), _mm_unpackhi_epi64(bytes, bytes));
  }
  return true;
}

}  // namespace
#endif

void ForwardDct(const int32_t* columns, int32_t* out) {
#if defined(__x86_64__)
  ForwardDctSse2(columns, out);
#else
  ForwardDctPlain(columns, out);
#endif
}

// A block of the DC coefficient alone has one sample value, which the full transform gives too
// (the tests check every DC value): such blocks are most of a page's paper.
void InverseDct(int32_t* coefficients, uint8_t* out, ptrdiff_t stride) {
#if defined(__x86_64__)
  if (InverseDctSse2(coefficients, out, stride)) return;
#endif
  int32_t clamped[64];
  bool acZero = true;
  for (int k = 0; k < 64; ++k) {
    clamped[k] = std::clamp(coefficients[k], -kMaxDequantised, kMaxDequantised);
    coefficients[k] = 0;
    if (k > 0 && clamped[k] != 0) acZero = false;
  }
  if (acZero) {
    FillBlock(out, stride, DcOnlySample(4 * clamped[0]));
    return;
  }
  InverseDctPlain(clamped, out, stride);
}

}  // namespace jpeg

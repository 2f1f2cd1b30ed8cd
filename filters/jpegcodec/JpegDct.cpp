#include "filters/jpegcodec/JpegDct.h"

#include "filters/jpegcodec/JpegTarget.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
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

// The largest clamped input that the vector inverse transform takes (see JpegDctLanes.inc).
constexpr int32_t kMaxSimdInput = 1096;

namespace sse2 {
using Lanes = __m128i;
inline Lanes Add16(Lanes a, Lanes b) { return _mm_add_epi16(a, b); }
inline Lanes Sub16(Lanes a, Lanes b) { return _mm_sub_epi16(a, b); }
inline Lanes Add32(Lanes a, Lanes b) { return _mm_add_epi32(a, b); }
inline Lanes Sub32(Lanes a, Lanes b) { return _mm_sub_epi32(a, b); }
inline Lanes MulAdd16(Lanes a, Lanes b) { return _mm_madd_epi16(a, b); }
inline Lanes UnpackLo16(Lanes a, Lanes b) { return _mm_unpacklo_epi16(a, b); }
inline Lanes UnpackHi16(Lanes a, Lanes b) { return _mm_unpackhi_epi16(a, b); }
inline Lanes UnpackLo32(Lanes a, Lanes b) { return _mm_unpacklo_epi32(a, b); }
inline Lanes UnpackHi32(Lanes a, Lanes b) { return _mm_unpackhi_epi32(a, b); }
inline Lanes UnpackLo64(Lanes a, Lanes b) { return _mm_unpacklo_epi64(a, b); }
inline Lanes UnpackHi64(Lanes a, Lanes b) { return _mm_unpackhi_epi64(a, b); }
inline Lanes Pack32(Lanes a, Lanes b) { return _mm_packs_epi32(a, b); }
template <int k>
inline Lanes ShiftLeft16(Lanes a) { return _mm_slli_epi16(a, k); }
template <int k>
inline Lanes ShiftRight32(Lanes a) { return _mm_srai_epi32(a, k); }
inline Lanes Pairs16(int16_t a, int16_t b) { return _mm_set_epi16(b, a, b, a, b, a, b, a); }
inline Lanes Fill32(int32_t v) { return _mm_set1_epi32(v); }
inline Lanes Fill16(int16_t v) { return _mm_set1_epi16(v); }
inline Lanes Zero() { return _mm_setzero_si128(); }
inline Lanes UnpackLo8(Lanes a, Lanes b) { return _mm_unpacklo_epi8(a, b); }
inline Lanes UnpackHi8(Lanes a, Lanes b) { return _mm_unpackhi_epi8(a, b); }
#include "filters/jpegcodec/JpegDctLanes.inc"
}  // namespace sse2

JPEG_AVX2_BEGIN
namespace avx2 {
using Lanes = __m256i;
inline Lanes Add16(Lanes a, Lanes b) { return _mm256_add_epi16(a, b); }
inline Lanes Sub16(Lanes a, Lanes b) { return _mm256_sub_epi16(a, b); }
inline Lanes Add32(Lanes a, Lanes b) { return _mm256_add_epi32(a, b); }
inline Lanes Sub32(Lanes a, Lanes b) { return _mm256_sub_epi32(a, b); }
inline Lanes MulAdd16(Lanes a, Lanes b) { return _mm256_madd_epi16(a, b); }
inline Lanes UnpackLo16(Lanes a, Lanes b) { return _mm256_unpacklo_epi16(a, b); }
inline Lanes UnpackHi16(Lanes a, Lanes b) { return _mm256_unpackhi_epi16(a, b); }
inline Lanes UnpackLo32(Lanes a, Lanes b) { return _mm256_unpacklo_epi32(a, b); }
inline Lanes UnpackHi32(Lanes a, Lanes b) { return _mm256_unpackhi_epi32(a, b); }
inline Lanes UnpackLo64(Lanes a, Lanes b) { return _mm256_unpacklo_epi64(a, b); }
inline Lanes UnpackHi64(Lanes a, Lanes b) { return _mm256_unpackhi_epi64(a, b); }
inline Lanes Pack32(Lanes a, Lanes b) { return _mm256_packs_epi32(a, b); }
template <int k>
inline Lanes ShiftLeft16(Lanes a) { return _mm256_slli_epi16(a, k); }
template <int k>
inline Lanes ShiftRight32(Lanes a) { return _mm256_srai_epi32(a, k); }
inline Lanes Pairs16(int16_t a, int16_t b) {
  return _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)));
}
inline Lanes Fill32(int32_t v) { return _mm256_set1_epi32(v); }
inline Lanes Fill16(int16_t v) { return _mm256_set1_epi16(v); }
inline Lanes Zero() { return _mm256_setzero_si256(); }
inline Lanes UnpackLo8(Lanes a, Lanes b) { return _mm256_unpacklo_epi8(a, b); }
inline Lanes UnpackHi8(Lanes a, Lanes b) { return _mm256_unpackhi_epi8(a, b); }
#include "filters/jpegcodec/JpegDctLanes.inc"
}  // namespace avx2
JPEG_AVX2_END

JPEG_AVX512_BEGIN
namespace avx512 {
using Lanes = __m512i;
inline Lanes Add16(Lanes a, Lanes b) { return _mm512_add_epi16(a, b); }
inline Lanes Sub16(Lanes a, Lanes b) { return _mm512_sub_epi16(a, b); }
inline Lanes Add32(Lanes a, Lanes b) { return _mm512_add_epi32(a, b); }
inline Lanes Sub32(Lanes a, Lanes b) { return _mm512_sub_epi32(a, b); }
inline Lanes MulAdd16(Lanes a, Lanes b) { return _mm512_madd_epi16(a, b); }
inline Lanes UnpackLo16(Lanes a, Lanes b) { return _mm512_unpacklo_epi16(a, b); }
inline Lanes UnpackHi16(Lanes a, Lanes b) { return _mm512_unpackhi_epi16(a, b); }
inline Lanes UnpackLo32(Lanes a, Lanes b) { return _mm512_unpacklo_epi32(a, b); }
inline Lanes UnpackHi32(Lanes a, Lanes b) { return _mm512_unpackhi_epi32(a, b); }
inline Lanes UnpackLo64(Lanes a, Lanes b) { return _mm512_unpacklo_epi64(a, b); }
inline Lanes UnpackHi64(Lanes a, Lanes b) { return _mm512_unpackhi_epi64(a, b); }
inline Lanes Pack32(Lanes a, Lanes b) { return _mm512_packs_epi32(a, b); }
template <int k>
inline Lanes ShiftLeft16(Lanes a) { return _mm512_slli_epi16(a, k); }
template <int k>
inline Lanes ShiftRight32(Lanes a) { return _mm512_srai_epi32(a, k); }
inline Lanes Pairs16(int16_t a, int16_t b) {
  return _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | (static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16)));
}
inline Lanes Fill32(int32_t v) { return _mm512_set1_epi32(v); }
inline Lanes Fill16(int16_t v) { return _mm512_set1_epi16(v); }
inline Lanes Zero() { return _mm512_setzero_si512(); }
inline Lanes UnpackLo8(Lanes a, Lanes b) { return _mm512_unpacklo_epi8(a, b); }
inline Lanes UnpackHi8(Lanes a, Lanes b) { return _mm512_unpackhi_epi8(a, b); }
#include "filters/jpegcodec/JpegDctLanes.inc"
}  // namespace avx512
JPEG_AVX512_END

// The rows of one block's coefficients as 16-bit lanes, saturated, the block cleared. `large`
// collects the lanes beyond kMaxSimdInput, `ac` the AC lanes that are not zero. Without a large
// lane the clamp to +-kMaxDequantised changes nothing, and with one the plain path takes the
// block, clamping it itself; a DC-only block takes its clamp from DcOnlyValue.
inline void LoadInverseInputs(int32_t* coefficients, __m128i (&rows)[8], __m128i& large, __m128i& ac) {
  const __m128i limit = _mm_set1_epi16(kMaxSimdInput), negativeLimit = _mm_set1_epi16(-kMaxSimdInput);
  large = _mm_setzero_si128();
  ac = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) {
    __m128i* p = reinterpret_cast<__m128i*>(coefficients + 8 * r);
    rows[r] = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
    _mm_storeu_si128(p, _mm_setzero_si128());
    _mm_storeu_si128(p + 1, _mm_setzero_si128());
    large = _mm_or_si128(large, _mm_or_si128(_mm_cmpgt_epi16(rows[r], limit), _mm_cmplt_epi16(rows[r], negativeLimit)));
    ac = _mm_or_si128(ac, r == 0 ? _mm_srli_si128(rows[0], 2) : rows[r]);
  }
}

// The first-pass value of a DC-only block from its DC lane, saturated to 16 bits: clamped first.
inline int32_t DcOnlyValue(int32_t dcLane) {
  return 4 * std::clamp(static_cast<int32_t>(static_cast<int16_t>(dcLane)), -kMaxDequantised, kMaxDequantised);
}

// The rows back into the coefficients, for the plain path.
inline void StoreRows(const __m128i (&rows)[8], int32_t* coefficients) {
  for (int r = 0; r < 8; ++r) {
    __m128i sign = _mm_srai_epi16(rows[r], 15);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + 8 * r), _mm_unpacklo_epi16(rows[r], sign));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + 8 * r + 4), _mm_unpackhi_epi16(rows[r], sign));
  }
}

// Descaled samples to bytes by the range limit (SampleFromDescaled on 16-bit lanes): two rows.
inline __m128i SampleBytes(__m128i s0, __m128i s1) {
  const __m128i low10 = _mm_set1_epi16(1023), sign = _mm_set1_epi16(512), bias = _mm_set1_epi16(512 - 128);
  s0 = _mm_sub_epi16(_mm_xor_si128(_mm_and_si128(s0, low10), sign), bias);
  s1 = _mm_sub_epi16(_mm_xor_si128(_mm_and_si128(s1, low10), sign), bias);
  return _mm_packus_epi16(s0, s1);
}

inline void StoreSamples(const __m128i (&samples)[8], uint8_t* out, ptrdiff_t stride) {
  for (int r = 0; r < 8; r += 2) {
    __m128i bytes = SampleBytes(samples[r], samples[r + 1]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * stride), _mm_unpackhi_epi64(bytes, bytes));
  }
}

bool IsZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) == 0xFFFF; }

void LoadSampleColumnsSse2(const uint8_t* const* rows, uint32_t x, int16_t* columns) {
  __m128i r[8], d[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[i] + x));
  sse2::SampleColumns(r, d);
  for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(columns + 8 * k), d[k]);
}

void ForwardDctOfSamplesSse2(const uint8_t* const* rows, uint32_t x, int16_t* out) {
  __m128i r[8], d[8], result[8];
  for (int i = 0; i < 8; ++i) r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[i] + x));
  sse2::SampleColumns(r, d);
  sse2::ForwardTransformLanes(d, result);
  for (int v = 0; v < 8; ++v) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * v), result[v]);
}

void ForwardDctSse2(const int16_t* columns, int16_t* out) {
  __m128i d[8], result[8];
  for (int k = 0; k < 8; ++k) d[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 8 * k));
  sse2::ForwardTransformLanes(d, result);
  for (int v = 0; v < 8; ++v) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * v), result[v]);
}

// False (nothing written) when an input, once clamped, lies beyond kMaxSimdInput.
bool InverseDctSse2(int32_t* coefficients, uint8_t* out, ptrdiff_t stride) {
  __m128i rows[8], large, ac;
  LoadInverseInputs(coefficients, rows, large, ac);
  if (IsZero(ac)) {
    FillBlock(out, stride, DcOnlySample(DcOnlyValue(_mm_cvtsi128_si32(rows[0]))));
    return true;
  }
  if (_mm_movemask_epi8(large) != 0) {
    StoreRows(rows, coefficients);
    return false;
  }
  __m128i samples[8];
  sse2::InverseTransformLanes(rows, samples);
  StoreSamples(samples, out, stride);
  return true;
}

JPEG_AVX512_BEGIN
// Four blocks at once, one in each quarter of the vectors.
void ForwardDctQuadAvx512(const int16_t* const* columns, int16_t* out) {
  __m512i d[8], result[8];
  for (int k = 0; k < 8; ++k) {
    __m512i v = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(columns[0] + 8 * k)));
    for (int i = 1; i < 4; ++i) {
      __m128i part = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns[i] + 8 * k));
      v = i == 1 ? _mm512_inserti32x4(v, part, 1) : i == 2 ? _mm512_inserti32x4(v, part, 2) : _mm512_inserti32x4(v, part, 3);
    }
    d[k] = v;
  }
  avx512::ForwardTransformLanes(d, result);
  for (int v = 0; v < 8; ++v) _mm512_storeu_si512(out + 32 * v, result[v]);
}

// Four blocks; false as InverseDctPairAvx2 is, and then all four are stored back.
bool InverseDctQuadAvx512(int32_t* const* coefficients, uint8_t* const* out, const ptrdiff_t* stride) {
  __m128i rows[4][8], large[4], ac[4];
  for (int i = 0; i < 4; ++i) LoadInverseInputs(coefficients[i], rows[i], large[i], ac[i]);
  __m128i anyLarge = _mm_or_si128(_mm_or_si128(large[0], large[1]), _mm_or_si128(large[2], large[3]));
  __m128i anyAc = _mm_or_si128(_mm_or_si128(ac[0], ac[1]), _mm_or_si128(ac[2], ac[3]));
  if (IsZero(anyAc)) {
    for (int i = 0; i < 4; ++i)
      FillBlock(out[i], stride[i], DcOnlySample(DcOnlyValue(_mm_cvtsi128_si32(rows[i][0]))));
    return true;
  }
  if (_mm_movemask_epi8(anyLarge) != 0) {
    for (int i = 0; i < 4; ++i) StoreRows(rows[i], coefficients[i]);
    return false;
  }
  __m512i wide[8], samples[8];
  for (int r = 0; r < 8; ++r) {
    __m512i v = _mm512_castsi128_si512(rows[0][r]);
    v = _mm512_inserti32x4(v, rows[1][r], 1);
    v = _mm512_inserti32x4(v, rows[2][r], 2);
    wide[r] = _mm512_inserti32x4(v, rows[3][r], 3);
  }
  avx512::InverseTransformLanes(wide, samples);
  const __m512i low10 = _mm512_set1_epi16(1023), sign = _mm512_set1_epi16(512), bias = _mm512_set1_epi16(512 - 128);
  for (int r = 0; r < 8; r += 2) {
    __m512i s0 = _mm512_sub_epi16(_mm512_xor_si512(_mm512_and_si512(samples[r], low10), sign), bias);
    __m512i s1 = _mm512_sub_epi16(_mm512_xor_si512(_mm512_and_si512(samples[r + 1], low10), sign), bias);
    __m512i bytes = _mm512_packus_epi16(s0, s1);
    __m128i parts[4] = {_mm512_castsi512_si128(bytes), _mm512_extracti32x4_epi32(bytes, 1),
                        _mm512_extracti32x4_epi32(bytes, 2), _mm512_extracti32x4_epi32(bytes, 3)};
    for (int i = 0; i < 4; ++i) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out[i] + r * stride[i]), parts[i]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out[i] + (r + 1) * stride[i]), _mm_unpackhi_epi64(parts[i], parts[i]));
    }
  }
  return true;
}
JPEG_AVX512_END

JPEG_AVX2_BEGIN
// Two blocks at once, one in each half of the vectors.
void ForwardDctPairAvx2(const int16_t* columnsA, const int16_t* columnsB, int16_t* out) {
  __m256i d[8], result[8];
  for (int k = 0; k < 8; ++k) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnsA + 8 * k));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnsB + 8 * k));
    d[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
  }
  avx2::ForwardTransformLanes(d, result);
  for (int v = 0; v < 8; ++v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * v), result[v]);
}

// The samples of both blocks go straight into the halves of the transform's columns.
void ForwardDctPairOfSamplesAvx2(const uint8_t* const* rowsA, uint32_t xA, const uint8_t* const* rowsB, uint32_t xB,
                                 int16_t* out) {
  __m256i r[8], d[8], result[8];
  for (int i = 0; i < 8; ++i)
    r[i] = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowsA[i] + xA))),
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rowsB[i] + xB)), 1);
  avx2::SampleColumns(r, d);
  avx2::ForwardTransformLanes(d, result);
  for (int v = 0; v < 8; ++v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * v), result[v]);
}

// False (nothing written, both blocks left as they came) when an input of either, once clamped,
// lies beyond kMaxSimdInput and one has an AC coefficient. A block of the DC alone beside one with AC
// coefficients goes through the transform too, which gives its DcOnlySample.
bool InverseDctPairAvx2(int32_t* a, uint8_t* outA, ptrdiff_t strideA, int32_t* b, uint8_t* outB, ptrdiff_t strideB) {
  // Two rows of a block at a time: their 32-bit values narrowed with saturation (and then clamped,
  // which together is the clamp of the 32-bit value) into one vector, row 2i in the low half.
  const __m256i maxInput = _mm256_set1_epi16(kMaxDequantised), minInput = _mm256_set1_epi16(-kMaxDequantised);
  const __m256i limit = _mm256_set1_epi16(kMaxSimdInput), notDc = _mm256_setr_epi16(0, -1, -1, -1, -1, -1, -1, -1,
                                                                                 -1, -1, -1, -1, -1, -1, -1, -1);
  __m256i twoRows[2][4], large = _mm256_setzero_si256(), ac = _mm256_setzero_si256();
  int32_t* blocks[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 4; ++i) {
      const __m256i* p = reinterpret_cast<const __m256i*>(blocks[k] + 16 * i);
      __m256i v = _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1)), 0xD8);
      v = _mm256_min_epi16(_mm256_max_epi16(v, minInput), maxInput);
      large = _mm256_or_si256(large, _mm256_cmpgt_epi16(_mm256_abs_epi16(v), limit));
      ac = _mm256_or_si256(ac, i == 0 ? _mm256_and_si256(v, notDc) : v);
      twoRows[k][i] = v;
    }
  }
  auto clear = [&] {
    for (int32_t* block : blocks)
      for (int i = 0; i < 8; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(block + 8 * i), _mm256_setzero_si256());
  };
  if (_mm256_testz_si256(ac, ac)) {
    clear();
    FillBlock(outA, strideA, DcOnlySample(4 * static_cast<int16_t>(_mm256_cvtsi256_si32(twoRows[0][0]))));
    FillBlock(outB, strideB, DcOnlySample(4 * static_cast<int16_t>(_mm256_cvtsi256_si32(twoRows[1][0]))));
    return true;
  }
  // The blocks are left as they came for the plain path, which clamps them again.
  if (!_mm256_testz_si256(large, large)) return false;
  clear();
  __m256i rows[8], samples[8];
  for (int i = 0; i < 4; ++i) {
    rows[2 * i] = _mm256_permute2x128_si256(twoRows[0][i], twoRows[1][i], 0x20);
    rows[2 * i + 1] = _mm256_permute2x128_si256(twoRows[0][i], twoRows[1][i], 0x31);
  }
  avx2::InverseTransformLanes(rows, samples);
  const __m256i low10 = _mm256_set1_epi16(1023), sign = _mm256_set1_epi16(512), bias = _mm256_set1_epi16(512 - 128);
  for (int r = 0; r < 8; r += 2) {
    __m256i s0 = _mm256_sub_epi16(_mm256_xor_si256(_mm256_and_si256(samples[r], low10), sign), bias);
    __m256i s1 = _mm256_sub_epi16(_mm256_xor_si256(_mm256_and_si256(samples[r + 1], low10), sign), bias);
    __m256i bytes = _mm256_packus_epi16(s0, s1);
    __m128i bytesA = _mm256_castsi256_si128(bytes), bytesB = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + r * strideA), bytesA);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outA + (r + 1) * strideA), _mm_unpackhi_epi64(bytesA, bytesA));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + r * strideB), bytesB);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(outB + (r + 1) * strideB), _mm_unpackhi_epi64(bytesB, bytesB));
  }
  return true;
}
JPEG_AVX2_END

}  // namespace
#endif

void LoadSampleColumns(const uint8_t* const* rows, uint32_t x, int16_t* columns) {
#if defined(__x86_64__)
  LoadSampleColumnsSse2(rows, x, columns);
#else
  for (int r = 0; r < 8; ++r) {
    const uint8_t* src = rows[r] + x;
    for (int c = 0; c < 8; ++c) columns[8 * c + r] = static_cast<int16_t>(src[c] - 128);
  }
#endif
}

void ForwardDct(const int16_t* columns, int16_t* out) {
#if defined(__x86_64__)
  ForwardDctSse2(columns, out);
#else
  int32_t wide[64], result[64];
  for (int k = 0; k < 64; ++k) wide[k] = columns[k];
  ForwardDctPlain(wide, result);
  for (int k = 0; k < 64; ++k) out[k] = static_cast<int16_t>(result[k]);
#endif
}

void ForwardDctOfSamples(const uint8_t* const* rows, uint32_t x, int16_t* out) {
#if defined(__x86_64__)
  ForwardDctOfSamplesSse2(rows, x, out);
#else
  int16_t columns[64];
  LoadSampleColumns(rows, x, columns);
  ForwardDct(columns, out);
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

namespace jpeg {

void ForwardDctPair(const int16_t* columnsA, const int16_t* columnsB, int16_t* out) {
#if defined(__x86_64__)
  if (JpegHasAvx2()) {
    ForwardDctPairAvx2(columnsA, columnsB, out);
    return;
  }
#endif
  int16_t a[64], b[64];
  ForwardDct(columnsA, a);
  ForwardDct(columnsB, b);
  for (int v = 0; v < 8; ++v) {
    std::memcpy(out + 16 * v, a + 8 * v, 8 * sizeof(int16_t));
    std::memcpy(out + 16 * v + 8, b + 8 * v, 8 * sizeof(int16_t));
  }
}

void ForwardDctPairOfSamples(const uint8_t* const* rowsA, uint32_t xA, const uint8_t* const* rowsB, uint32_t xB,
                             int16_t* out) {
#if defined(__x86_64__)
  if (JpegHasAvx2()) {
    ForwardDctPairOfSamplesAvx2(rowsA, xA, rowsB, xB, out);
    return;
  }
#endif
  alignas(16) int16_t a[64], b[64];
  LoadSampleColumns(rowsA, xA, a);
  LoadSampleColumns(rowsB, xB, b);
  ForwardDctPair(a, b, out);
}

bool JpegHasWideTransforms() {
#if defined(__x86_64__)
  return JpegHasAvx512();
#else
  return false;
#endif
}

void ForwardDctQuad(const int16_t* const* columns, int16_t* out) {
#if defined(__x86_64__)
  if (JpegHasAvx512()) {
    ForwardDctQuadAvx512(columns, out);
    return;
  }
#endif
  for (int i = 0; i < 4; ++i) {
    int16_t block[64];
    ForwardDct(columns[i], block);
    for (int v = 0; v < 8; ++v) std::memcpy(out + 32 * v + 8 * i, block + 8 * v, 8 * sizeof(int16_t));
  }
}

void InverseDctPair(int32_t* a, uint8_t* outA, ptrdiff_t strideA, int32_t* b, uint8_t* outB, ptrdiff_t strideB) {
#if defined(__x86_64__)
  if (JpegHasAvx2() && InverseDctPairAvx2(a, outA, strideA, b, outB, strideB)) return;
#endif
  InverseDct(a, outA, strideA);
  InverseDct(b, outB, strideB);
}

void InverseDctQuad(int32_t* const* coefficients, uint8_t* const* out, const ptrdiff_t* stride) {
#if defined(__x86_64__)
  if (JpegHasAvx512() && InverseDctQuadAvx512(coefficients, out, stride)) return;
#endif
  InverseDctPair(coefficients[0], out[0], stride[0], coefficients[1], out[1], stride[1]);
  InverseDctPair(coefficients[2], out[2], stride[2], coefficients[3], out[3], stride[3]);
}

}  // namespace jpeg

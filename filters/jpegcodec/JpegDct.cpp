#include "filters/jpegcodec/JpegDct.h"

#include "filters/jpegcodec/JpegTarget.h"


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

}  // namespace

JPEG_VECTOR_CLONES
void ForwardDct(const int32_t* columns, int32_t* out) {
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
void InverseDct(const int32_t* coefficients, uint8_t* out, ptrdiff_t stride) {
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

}  // namespace jpeg

#pragma once
// The integer DCT pair of the codec (Loeffler, Ligtenberg and Moschytz, 13-bit constants).

#include <cstddef>
#include <cstdint>

namespace jpeg {

// Level-shifted samples in column-major order (columns[8c + r] is row r, column c) to 8 times
// their DCT, in natural order. Samples and outputs (within +-8192) are 16-bit values, the form the
// transform's lanes and the quantiser's take, so nothing is narrowed or widened between them.
void ForwardDct(const int16_t* columns, int16_t* out);
// The same in plain 32-bit arithmetic: what ForwardDct gives on every processor.
void ForwardDctPlain(const int32_t* columns, int32_t* out);

// Two blocks at once: what ForwardDct gives for each, side by side: coefficient (v, u) of the first
// at out[16v + u], of the second at out[16v + 8 + u], as vectors of two blocks hold them. Vector
// units that take two blocks side by side do them in one pass.
void ForwardDctPair(const int16_t* columnsA, const int16_t* columnsB, int16_t* out);
// Four blocks likewise: coefficient (v, u) of block i at out[32v + 8i + u]. One pass where
// JpegHasWideTransforms(), else block by block (two pairs are quicker then).
bool JpegHasWideTransforms();
void ForwardDctQuad(const int16_t* const* columns, int16_t* out);
// Eight rows of eight samples, rows[r] + x for row r, level-shifted in column-major order: the
// input of ForwardDct.
void LoadSampleColumns(const uint8_t* const* rows, uint32_t x, int16_t* columns);
// ForwardDct of one block's samples as LoadSampleColumns takes them, the columns kept in registers.
void ForwardDctOfSamples(const uint8_t* const* rows, uint32_t x, int16_t* out);
// ForwardDctPair of two blocks' samples as LoadSampleColumns takes them, without their columns
// stored between where the vectors take two blocks.
void ForwardDctPairOfSamples(const uint8_t* const* rowsA, uint32_t xA, const uint8_t* const* rowsB, uint32_t xB,
                             int16_t* out);

// A descaled output of the inverse transform as a sample: what a range-limit table of 1024 entries
// gives at index (s & 1023) (128-255, 255, 0, 0-127 by quarters), i.e. the low ten bits as a
// signed value, moved up by 128 and clamped to 0-255.
inline uint8_t SampleFromDescaled(int32_t s) {
  int32_t wrapped = ((s & 1023) ^ 512) - 512 + 128;
  return static_cast<uint8_t>(wrapped < 0 ? 0 : wrapped > 255 ? 255 : wrapped);
}

// Dequantised coefficients in natural order to samples; rows of the result are `stride` bytes
// apart. Each coefficient is first clamped to +-kMaxDequantised, which keeps both passes within
// 32 bits; a block whose AC coefficients are all zero gives DcOnlySample of its DC. The
// coefficients are left zero, ready for the next block.
void InverseDct(int32_t* coefficients, uint8_t* out, ptrdiff_t stride);
// Two blocks at once, each with its own output and stride: what InverseDct gives for each.
void InverseDctPair(int32_t* a, uint8_t* outA, ptrdiff_t strideA, int32_t* b, uint8_t* outB, ptrdiff_t strideB);
// Four blocks likewise, in one pass where JpegHasWideTransforms().
void InverseDctQuad(int32_t* const* coefficients, uint8_t* const* out, const ptrdiff_t* stride);
// The transform in plain 32-bit arithmetic, for coefficients within +-kMaxDequantised: what
// InverseDct gives on every processor.
void InverseDctPlain(const int32_t* coefficients, uint8_t* out, ptrdiff_t stride);

// The sample of every position of a block whose only input is the first-pass value `w0` of its DC
// coefficient (4 x the dequantised DC).
inline uint8_t DcOnlySample(int32_t w0) { return SampleFromDescaled((w0 + 16) >> 5); }

// The largest coefficient magnitude for which neither pass of the inverse DCT can leave 32 bits:
// every 8-bit baseline coefficient, with its quantisation rounding, stays below it.
constexpr int32_t kMaxDequantised = 1172;

}  // namespace jpeg

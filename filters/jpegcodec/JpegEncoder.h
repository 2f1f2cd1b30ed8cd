#pragma once
// Baseline sequential JPEG encoder: 8-bit samples, the typical Huffman tables, one interleaved scan,
// a JFIF header. Rows come in one call at a time; one strip of 8 or 16 rows is buffered, so memory
// does not grow with the image's height. The fixed-size header is written last, into room the
// caller reserved before the coded data, because it carries the number of rows actually coded.

#include <array>
#include <cstdint>
#include <vector>

#include "filters/include/imgfilter.h"
#include "filters/jpegcodec/JpegTables.h"
#include "platform/core/ByteStream.h"

namespace jpeg {

constexpr int kHeaderSizeGrey = 428;
constexpr int kHeaderSizeColour = 723;
constexpr uint32_t kMaxJpegDimension = 65535;

// The quantiser's reciprocal form of a table: with v the table value (1-255) and the divisor
// d = 8v, q = (|c| + 4v) / 8v is ((|c| + 4v) >> 3) / v, and that is
// ((((|c| + 4v) >> 3) x scale) x reciprocal) >> 19, scale = 2^s and reciprocal = ceil(2^(19-s) / v)
// (s = 4 up to v = 16, else 0): the reciprocal errs by less than 2^-8 (2^-4 for s = 4) of the
// quotient for numerators below 2^11, less than the 1/v that separates it from the next integer.
struct JpegReciprocals {
  alignas(16) std::array<uint16_t, 64> bias{};  // 4v
  alignas(16) std::array<uint16_t, 64> scale{};
  alignas(16) std::array<uint16_t, 64> reciprocal{};
};

struct JpegEncoder {
  // What the callers read.
  int components = 0;          // 1 (grey) or 3 (Y, Cb, Cr)
  int headerSize = 0;          // also the offset of the coded data after the header's place
  uint64_t lineBytes = 0;      // bytes of one input row
  uint32_t rowsWritten = 0;    // rows coded so far: the frame header's height
  uint64_t bytesWritten = 0;   // coded bytes handed to the sink

  // Everything below is the encoder's own.
  plat::ByteSink* sink = nullptr;
  bool ready = false;
  int failed = 0;  // the first error, repeated by later calls: the stream is broken then
  uint32_t width = 0;
  uint16_t bitCount = 0;
  int16_t dpi = 0;
  char maker[16]{};
  char model[16]{};
  char software[64]{};
  std::array<FltRgbQuad, 256> palette{};
  int hMax = 1, vMax = 1;
  uint32_t paddedWidth = 0, paddedChromaWidth = 0;
  std::vector<uint8_t> strip;
  uint8_t* lumaRows[16]{};
  uint8_t* cbRows[8]{};
  uint8_t* crRows[8]{};
  int rowsInStrip = 0;
  std::vector<int32_t> colourTables;  // 8 x 256: R-Y, G-Y, B-Y, R-Cb, G-Cb, B-Cb = R-Cr, G-Cr, B-Cr
  std::array<uint8_t, 64> quant[2]{};         // natural order, as the header carries them
  std::array<uint32_t, 64> divisors[2]{};     // 8 x the table value
  JpegReciprocals reciprocals[2];
  int16_t predictor[3]{};
  HuffmanCodes dcCodes[2], acCodes[2];
  // Per AC symbol (run << 4 | size) and sign of the value, entry 256 x negative + symbol: in the
  // low 32 bits what the value v is added to for the code and value bits as one word, the code
  // shifted left by the size (negative: one more, less one, which sends the low bits of v - 1);
  // above them code length + size.
  std::array<uint64_t, 512> acValueCodes[2]{};
  std::vector<uint8_t> out;
  size_t outPos = 0;
  uint64_t bitAccumulator = 0;
  int bitCountHeld = 0;
};

// The scale of the quantisation tables in percent for a quality of 1-100 (clamped into that range).
int JpegQualityScale(int quality);

// Prepares `enc` for the image that `info` describes (width, bitCount, colorCount, palette, dpi and
// the three texts); coded bytes go to `sink`. 0, or 104 (memory), 130 (width 0, depth other than
// 8 or 24), 135 (width above 65535).
int JpegSetupEncoder(JpegEncoder& enc, const FltFileInfo& info, plat::ByteSink& sink, int quality);

// Codes `count` rows of `lineBytes` bytes, top row first; `done` counts the rows taken. With
// `rows` NULL the image is finished (last strip, end of image, buffer flushed). 0, or 129 (the
// sink refused bytes), 130 (a value outside the Huffman tables), 135 (more than 65535 rows: the
// frame header could not say how many).
int JpegEncodeRows(JpegEncoder& enc, const uint8_t* rows, unsigned count, unsigned* done);

// The complete header (SOI to SOS), `headerSize` bytes, with the rows coded so far.
std::vector<uint8_t> BuildJpegHeader(const JpegEncoder& enc);

// Where things lie inside the header, for a container that points into it (TIFF's JPEG tags):
// the 64 bytes of each quantisation table, the 16 code counts of each Huffman table (tables
// 0 and 1; with one component only table 0 exists and the second entries repeat the first), the
// scan header's marker, and the three texts of the comment.
struct JpegHeaderOffsets {
  int quantTable[2];
  int dcTable[2];
  int acTable[2];
  int scan;
  int maker, model, software;
};
JpegHeaderOffsets JpegHeaderLayout(int components);

// Writes the header to the sink at its current position; false when the sink refuses it.
bool WriteJpegHeader(JpegEncoder& enc);

// Releases the buffers; the encoder can be set up again.
void JpegFreeEncoder(JpegEncoder& enc);

// The reciprocals of a table in natural order.
JpegReciprocals JpegMakeReciprocals(const std::array<uint8_t, 64>& quant);
// Forward transform outputs (|c| <= 8192, which the transform never leaves) to (|c| + d / 2) / d
// with the sign of c: through the reciprocals, and plainly by the divisors (8 x the table value).
void JpegQuantise(const int16_t* coefficients, const JpegReciprocals& reciprocals, const uint32_t* divisors,
                  int16_t* q);
void JpegQuantisePlain(const int16_t* coefficients, const uint32_t* divisors, int16_t* q);
// JpegQuantise's result, and the mask of the coefficients that are not zero in zigzag order: bit
// k set where q[kZigzag[k]] is not zero.
uint64_t JpegQuantiseNatural(const int16_t* coefficients, const JpegReciprocals& reciprocals, const uint32_t* divisors,
                             int16_t* q);
// Two blocks' transform outputs side by side as ForwardDctPair gives them (row v of the two at
// pairs[rowStride x v], 16 words; ForwardDctQuad gives two such pairs with a stride of 32), quantised by one table
// as JpegQuantise does and put in zigzag order (zz[i][k] is coefficient kZigzag[k] of block i);
// nonZero[i] has bit k set where zz[i][k] is not zero. `widest` limits the vector instructions
// used (the processor's own limit applies too), so that each form can be checked.
enum class JpegVectors { kBaseline, kAvx2, kAvx512 };
void JpegQuantiseZigzagPair(const int16_t* pairs, size_t rowStride, const JpegReciprocals& reciprocals, const uint32_t* divisors,
                            int16_t (*zz)[64], uint64_t* nonZero,
                            JpegVectors widest = JpegVectors::kAvx512);

// The same quantiser for the same pair, its blocks left in natural order (q[i][n] is coefficient n
// of block i) with nonZero[i] as above, in zigzag order: bit k set where q[i][kZigzag[k]] is not
// zero. Cheaper than the zigzag shuffles where the processor lacks AVX-512's word permutes; the
// block coder reads the coefficients in zigzag order through kZigzag.
void JpegQuantisePairNatural(const int16_t* pairs, size_t rowStride, const JpegReciprocals& reciprocals,
                             const uint32_t* divisors, int16_t (*q)[64], uint64_t* nonZero,
                             JpegVectors widest = JpegVectors::kAvx2);

// The encoder's colour conversion of blue-green-red pixels: the luminance of `count` pixels, and
// Cb and Cr of `count` pixels taken every second one (pixel 2i gives output i). The plain forms
// do outputs [from, count) one at a time and are what the others give on every processor.
void LumaFromBgr(const uint8_t* bgr, uint32_t count, uint8_t* y);
void ChromaFromBgr(const uint8_t* bgr, uint32_t count, uint8_t* cb, uint8_t* cr);
void LumaFromBgrPlain(const uint8_t* bgr, uint32_t from, uint32_t count, uint8_t* y);
void ChromaFromBgrPlain(const uint8_t* bgr, uint32_t from, uint32_t count, uint8_t* cb, uint8_t* cr);

}  // namespace jpeg

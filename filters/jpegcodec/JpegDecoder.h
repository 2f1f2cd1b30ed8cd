#pragma once
// Baseline sequential JPEG decoder (8-bit samples, Huffman coding, one interleaved scan of one or
// three components). Rows come out one at a time: 8-bit grey, or blue-green-red; one strip of
// MCUs is decoded whenever the buffered rows run out. Other JPEG processes are recognised and
// refused.
//
// The JPEG filter uses JpegReadHeader as its header reader. A reader with its own marker loop (old-style
// JPEG inside TIFF) uses the segment readers and table definitions below, then JpegSetupDecoder.

#include <array>
#include <cstdint>
#include <vector>

#include "filters/include/imgfilter.h"
#include "filters/jpegcodec/JpegInput.h"
#include "platform/core/ByteStream.h"

namespace jpeg {

// Codes that the segment readers return and that are ORed into the marker flags.
enum : int {
  kSegmentDht = 1,
  kSegmentDqt = 2,
  kSegmentJfif = 4,
  kSegmentCom = 8,
  kSegmentSos = 16,
  kSegmentDri = 32,
  kSegmentEoi = 64,
};

// A decoding table; most codes resolve with one look-up of the next kLookaheadBits bits.
struct JpegHuffTable {
  static constexpr int kLookaheadBits = 10;
  bool defined = false;
  int symbolCount = 0;
  std::array<int32_t, 18> valueOffset{};
  std::array<int32_t, 18> maxCode{};  // lengths 1-16, a sentinel at 17
  std::array<uint8_t, 256> values{};
  std::array<uint16_t, 1 << kLookaheadBits> lookahead{};  // (length << 8) | symbol; 0: a longer code
  // Every code of at most kLookaheadBits bits as an AC code, by the next kLookaheadBits bits: with
  // value bits (size 1-15) the low bytes are code length + size, code length, 63 - size and
  // run + 1, the high word 1 - 2^size (what a value whose top bit is clear has added); for a size
  // of 0 (end of block, sixteen zeros) only the code length and, in the high word, the symbol.
  // 0 for a longer code.
  std::array<uint64_t, 1 << kLookaheadBits> acEntry{};
  // The longer codes (up to 16 bits) the same way, by the 6 bits after their first
  // kLookaheadBits: the entries of first bits f from longEntry[64 x (longTable[f] - 1)] on; 0 in
  // longTable where no longer code starts so, or past the tables' room.
  static constexpr int kLongTables = 16;
  std::array<uint8_t, 1 << kLookaheadBits> longTable{};
  std::array<uint64_t, 64 * kLongTables> longEntry{};
};

struct JpegFrameComponent {
  uint8_t id = 0, h = 0, v = 0, tq = 0;
};

struct JpegScanComponent {
  uint8_t cs = 0, td = 0, ta = 0;
};

struct JpegDecoder {
  // What the header gave.
  uint32_t markerFlags = 0;
  int precision = 0;
  int components = 0;
  JpegFrameComponent frame[3];
  int hMax = 0, vMax = 0;
  uint32_t width = 0, height = 0;
  int jfifKind = 0;  // 1 JFIF, 2 JFXX
  int versionMajor = 0, versionMinor = 0, unit = 0;
  int16_t xDensity = 1, yDensity = 1;
  int16_t dpi = 1;           // JFIF density as dots per inch, or Exif XResolution; 1 without either
  int adobeTransform = -1;   // Adobe APP14 colour transform; -1 without the segment
  bool rgb = false;          // three components coded as red, green, blue (no colour transform)
  int thumbnailWidth = 0, thumbnailHeight = 0, jfxxCode = 0;
  uint32_t mcusPerStrip = 0;
  uint64_t lineBytes = 0;
  uint32_t restartInterval = 0;
  int scanComponents = 0;
  JpegScanComponent scan[3];
  int ss = 0, se = 0, ah = 0, al = 0;
  JpegHuffTable dcTables[4], acTables[4];
  std::array<uint32_t, 64> quant[4]{};
  bool quantDefined[4]{};

  // Decoding state. The entropy-coded bytes ahead of the bit window sit in `clean` with their
  // stuffing removed, up to the next marker or the end of the data (`cleanFinal` then: no more
  // follow); eight zero bytes always follow cleanEnd.
  JpegInput input;
  std::vector<uint8_t> clean;
  size_t cleanPos = 0, cleanEnd = 0;
  bool cleanFinal = false;
  uint64_t window = 0;  // the next bit of the data at the top, `windowBits` of them
  int windowBits = 0;
  uint32_t mcuCounter = 0;
  int rowsLeft = 0;
  int16_t predictor[3]{};
  // Decoded blocks wait here for the inverse transform, which takes several at once; zero until
  // decoded into. An MCU holds 12 blocks at most, and fewer than four wait from earlier ones.
  static constexpr int kHeldBlocks = 16;
  alignas(32) int32_t coefficients[kHeldBlocks][64]{};
  int blocksHeld = 0;
  uint8_t* heldOut[kHeldBlocks]{};
  ptrdiff_t heldStride[kHeldBlocks]{};
  // The blocks of one MCU in coding order: component, and the samples of MCU m at
  // mcuOut[i] + m x mcuStep[i].
  int mcuBlocks = 0;
  uint8_t mcuComponent[12]{};
  uint8_t* mcuOut[12]{};
  uint32_t mcuStep[12]{};
  // Decodes every block through the checks that the last bytes before a marker need (for tests:
  // both ways give the same).
  bool checkedBitsOnly = false;
  bool ready = false;
  int blockH[3]{}, blockV[3]{};  // sampling used for decoding (1 x 1 for a single component)
  // Each component's strip rows at its own resolution: 8 x V rows of 8 x H x MCUs samples.
  // Output rows replicate a subsampled component by reading sample x >> shiftX of row r >> shiftY.
  uint32_t planeWidth[3]{};
  int shiftX[3]{}, shiftY[3]{};
  std::vector<uint8_t> strip;
  uint8_t* rows[3][16]{};
  std::vector<int32_t> colourTables;  // Cr-R, Cb-B, Cr-G, Cb-G, 256 entries each
  std::vector<uint8_t> rangeLimit;    // 1408 bytes
  std::vector<int32_t> rowTerms;      // the chroma terms of one row
  const uint8_t* termsRow = nullptr;  // the Cb row of the strip that rowTerms came from, if any
};

// The JPEG filter's header reader: reads `source` from offset 0 to the end of the scan header and
// fills width, height, bitCount, dpi, pageCount, type and (8 bits) the grey palette. False with
// the code in info->error: 103 (invalid), 134 (another JPEG process).
bool JpegReadHeader(FltFileInfo* info, JpegDecoder& dec, plat::ByteSource& source);

// Allocates the strip and the tables for the frame read. 0, 103 (the scan names a table never
// defined), 104 (memory).
int JpegSetupDecoder(JpegDecoder& dec);

// The next row, lineBytes bytes. 0, or 101 (the data end inside a value), 106 (bad data).
int JpegDecodeRow(JpegDecoder& dec, uint8_t* row);

void JpegFreeDecoder(JpegDecoder& dec);

// --- Pieces for readers with a marker loop of their own --------------------------------------

// Clears everything the header reader sets.
void JpegResetDecoder(JpegDecoder& dec);
// The next marker code from the input, or -1 (data end, or 0xFF followed by a byte that is no marker).
int JpegReadMarker(JpegDecoder& dec);
// Segment readers, called right after their marker with the input at the length field. Each
// returns its segment code (>= 0) or minus an error code.
int JpegReadFrame(JpegDecoder& dec);
int JpegReadHuffmanTables(JpegDecoder& dec);
int JpegReadQuantTables(JpegDecoder& dec);
int JpegReadScanHeader(JpegDecoder& dec);
int JpegReadRestartInterval(JpegDecoder& dec);
int JpegReadApp0(JpegDecoder& dec);
int JpegReadExif(JpegDecoder& dec);
// APP14: the Adobe colour transform.
int JpegReadAdobe(JpegDecoder& dec);
int JpegSkipSegment(JpegDecoder& dec);
// Table definitions from raw bytes (TIFF keeps them outside the stream). 0 or 103.
int JpegDefineHuffmanTable(JpegDecoder& dec, int tableClass, int id, const uint8_t counts[16], const uint8_t* symbols,
                           int symbolCount);
// 64 values in zigzag order.
int JpegDefineQuantTable(JpegDecoder& dec, int id, const uint32_t* zigzagValues);
// Starts the entropy-coded data afresh at `offset` (a new strip): bits, predictors and restart count cleared.
bool JpegRestartAt(JpegDecoder& dec, uint64_t offset);

// Blue, green and red of `width` pixels with chroma halved horizontally: luminance y[x] plus the
// blue, green and red chroma terms of pair x / 2, clamped to 0-255. The plain form does pixels
// [from, width) and is what the vector form gives on every processor.
void AddChromaTerms(uint32_t width, const uint8_t* y, const int32_t* blue, const int32_t* green, const int32_t* red,
                    uint8_t* row);
void AddChromaTermsPlain(uint32_t from, uint32_t width, const uint8_t* y, const int32_t* blue, const int32_t* green,
                         const int32_t* red, uint8_t* row);

}  // namespace jpeg

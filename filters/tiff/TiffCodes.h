#pragma once
// What each TIFF type code of the filter interface means: compression, byte order, one or several
// pages; and the little helpers that read and write TIFF values in either byte order.

#include <array>
#include <cstdint>

#include "filters/ccitt/BitReversal.h"

namespace flt::tiff {

enum Compression : uint16_t {
  kNone = 1,
  kModifiedHuffman = 2,
  kT4 = 3,
  kT6 = 4,
  kLzw = 5,
  kOldJpeg = 6,
  kPackBits = 32773,
};

struct TypeCode {
  Compression compression;
  bool msb;    // "MM"
  bool multi;  // several pages
};

// False for a code that is not a TIFF code.
bool DescribeType(int type, TypeCode* code);
// The single-page code for a compression and byte order (LZW and unknown: 0).
int SingleCode(uint16_t compression, bool msb);
// A single-page code's multi-page twin; other codes are returned as they are.
int MultiTwin(int type);

// Field types.
enum FieldType : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5 };

// Tags the filter reads or writes.
enum Tag : uint16_t {
  kNewSubfileType = 254,
  kSubfileType = 255,
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kMake = 271,
  kModel = 272,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfiguration = 284,
  kT4Options = 292,
  kT6Options = 293,
  kResolutionUnit = 296,
  kPageNumber = 297,
  kSoftware = 305,
  kColorMap = 320,
  kTileWidth = 322,
  kTileByteCounts = 325,
  kJpegProc = 512,
  kJpegInterchangeFormat = 513,
  kJpegInterchangeFormatLength = 514,
  kJpegRestartInterval = 515,
  kJpegQTables = 519,
  kJpegDcTables = 520,
  kJpegAcTables = 521,
};

// Every byte bit for bit reversed (FillOrder 2).
inline constexpr const std::array<uint8_t, 256>& kReversed = kBitReversed;

}  // namespace flt::tiff

#pragma once
// Helpers of the JPEG codec tests: whole streams in memory through the encoder and the decoder,
// test images, and the peer tools.

#include <cstdint>
#include <string>
#include <vector>

#include "filters/include/imgfilter.h"
#include "tests/filters/FilterTestUtil.h"

namespace jpeg::test {

using flt::test::Bytes;

// A record describing an image to encode.
FltFileInfo ImageInfo(uint32_t width, uint32_t height, uint16_t bitCount);
// A grey ramp palette in `info`; with `colouredEntry` >= 0 that entry becomes red.
void SetPalette(FltFileInfo& info, int colouredEntry = -1);
// Smooth, detailed interface rows (8 or 24 bits) of the record's size.
Bytes TestRows(const FltFileInfo& info);
// The next value of a xorshift sequence whose state is `seed` (not 0).
uint32_t NextRandom(uint32_t& seed);
// Noise over the smooth rows: large coefficients, long and short zero runs, many 0xFF bytes.
Bytes NoisyRows(const FltFileInfo& info);

struct Encoded {
  int setup = -1;
  int rows = -1;
  int finish = -1;
  Bytes file;  // header then coded data
};
Encoded Encode(const FltFileInfo& info, const Bytes& rows, int quality = 75);

struct Decoded {
  bool header = false;
  int error = 0;  // of the header, the set-up or the first failing row
  uint32_t rowsDecoded = 0;
  FltFileInfo info{};
  Bytes rows;
};
// `checkedBits`: every block through the bit reader's checked path.
Decoded Decode(const Bytes& file, bool checkedBits = false);

// Interface rows (8-bit grey or blue-green-red) as a PNM image's RGB.
flt::test::RgbImage RowsAsRgb(uint32_t width, uint32_t height, uint16_t bitCount, const Bytes& rows);
// Largest difference of two images of one size; 256 when the sizes differ.
int MaxDifference(const flt::test::RgbImage& a, const flt::test::RgbImage& b);

// djpeg -nosmooth of a JPEG file, as RGB.
bool PeerDecode(const Bytes& file, flt::test::RgbImage* image);
// cjpeg of an RGB (or grey) image with extra arguments.
bool PeerEncode(const flt::test::RgbImage& image, bool grey, const std::vector<std::string>& args, Bytes* file);

}  // namespace jpeg::test

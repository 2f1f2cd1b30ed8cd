#pragma once
// The run-length rows of Intergraph raster files: 16-bit little-endian runs that alternate white and
// black, starting with white.

#include <cstdint>
#include <vector>

#include "filters/common/BufferedReader.h"

namespace flt {

// The runs of one packed row of `width` pixels. They add up to the stored row, (width + 7) / 8
// bytes: the pixels after `width` are white. A row that ends black ends with a run of 0; a run too
// long for 16 bits goes on after a run of 0 of the other colour.
void IgrEncodeRuns(const uint8_t* row, uint32_t width, std::vector<uint16_t>* runs);

// Decodes the runs of one row into (width + 7) / 8 bytes: 0, 101 (the file ended) or 106 (a black
// run of 0, or a word after the last black run that is not 0 or the white rest of the stored row).
// *words counts the run words read.
int IgrDecodeRuns(BufferedReader& in, uint32_t width, uint8_t* row, uint32_t* words);

// One 16-bit little-endian word; false when the file ends.
inline bool IgrReadWord(BufferedReader& in, uint32_t* value) {
  uint8_t lo, hi;
  if (!in.ReadByte(&lo) || !in.ReadByte(&hi)) return false;
  *value = uint32_t{hi} << 8 | lo;
  return true;
}

}  // namespace flt

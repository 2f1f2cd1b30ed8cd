#pragma once
// Single-strip bilevel TIFF files for checking CCITT data against libtiff's tools.

#include <cstdint>
#include <string>

#include "tests/filters/FilterTestUtil.h"

namespace flt::test {

// Little-endian, one strip of `data`, WhiteIsZero, 1 bit per sample.
Bytes MakeTiff(uint32_t width, uint32_t height, int compression, const Bytes& data, uint32_t t4Options = 0);

struct TiffStrip {
  uint32_t width = 0, height = 0;
  int compression = 0;
  uint32_t t4Options = 0;
  Bytes data;
};
// The one strip of a little-endian TIFF; false when there is not exactly one.
bool ReadTiffStrip(const Bytes& file, TiffStrip* strip);

// Rows as `tiffinfo -D -d` decodes them, with the bits after `width` cleared.
bool DecodeWithLibtiff(const std::string& path, uint32_t width, uint32_t height, Bytes* rows);

// Clears the bits after `width` in every row.
void ClearPadding(Bytes& rows, uint32_t width);

}  // namespace flt::test

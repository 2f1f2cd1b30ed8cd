#pragma once
// Helpers of the TIFF filter tests: test images, what libtiff's tiffdump shows of a file, pixels
// as ImageMagick reads them.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/filters/FilterTestUtil.h"

namespace flt::test {

// Packed interface rows of a test image: 1 bit (lines and diagonals), 8 bits (indices), 24 bits.
Bytes TestRows(uint32_t width, uint32_t height, int bitCount, uint32_t seed = 1);

// A write record with the three texts, `dpi` 300 and a grey ramp.
FltFileInfo TiffWriteInfo(const std::string& path, int type, uint32_t width, uint32_t height, int bitCount);

// One directory as tiffdump lists it.
struct DumpedIfd {
  uint64_t offset = 0, next = 0;
  std::map<int, std::string> tags;  // tag -> "TYPE (n) count<values>"
  // The values between < and > of a tag.
  std::string Values(int tag) const;
};
std::vector<DumpedIfd> TiffDump(const std::string& path);

// The page (from 0) as ImageMagick decodes it through libtiff.
RgbImage MagickPixels(const std::string& path, int page = 0);

// Rows of every page read through the dispatcher, page after page with FltNewPage.
std::vector<Bytes> ReadAllPages(const std::string& path, std::vector<FltFileInfo>* infos = nullptr);

}  // namespace flt::test

namespace flt::test {

// The JPEG stream of an old-style JPEG page (JPEGInterchangeFormat and its length) as djpeg
// -nosmooth decodes it, as interface rows' colours.
RgbImage DjpegPixels(const std::string& path, const DumpedIfd& ifd);
// The largest difference of two images of one size.
int MaxDifference(const RgbImage& a, const RgbImage& b);

}  // namespace flt::test

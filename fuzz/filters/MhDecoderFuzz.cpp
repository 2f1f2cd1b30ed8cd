// Input: two bytes of row width (1 to 8192) whose top bits choose row alignment and EOL codes, then
// the coded data.

#include <vector>

#include "filters/ccitt/MhDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t width = ((uint32_t{data[0]} << 8 | data[1]) & 0x1FFF) + 1;
  const bool align = data[0] & 0x80, eol = data[0] & 0x40;
  plat::MemorySource src(data + 2, size - 2);
  flt::MhDecoder dec(width, &src);
  std::vector<uint8_t> rows((width + 7) / 8 * 8);
  for (int i = 0; i < 32; ++i)
    if (dec.DecodeRows(rows.data(), 8, align, eol) != 0) break;
  return 0;
}

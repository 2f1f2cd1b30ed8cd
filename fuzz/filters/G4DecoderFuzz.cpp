// Input: two bytes of row width (1 to 8192), then the coded data.

#include <vector>

#include "filters/ccitt/G4Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint32_t width = ((uint32_t{data[0]} << 8 | data[1]) & 0x1FFF) + 1;
  plat::MemorySource src(data + 2, size - 2);
  flt::G4Decoder dec(width, &src);
  std::vector<uint8_t> rows((width + 7) / 8 * 8);
  for (int i = 0; i < 32; ++i)
    if (dec.DecodeRows(rows.data(), 8) != 0 || dec.Ended()) break;
  return 0;
}

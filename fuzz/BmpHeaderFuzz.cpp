// A foreign bitmap header with its colour table, copied into a buffer of its exact size so that
// the sanitizers see any read past it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/BmpHeader.h"

using namespace img;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> source(data, data + size);
  CBmpHeader header;
  if (!header.CreateFromInfo(source.data(), source.size())) return 0;
  std::vector<uint8_t> copy(static_cast<size_t>(header.GetBlockSize()));
  header.CopyInfoTo(copy.data(), 1, 1, 0, 0);
  header.CloneNegative();
  for (int i = 0; i < header.GetColorCount(); ++i) header.GetDarknessRank(i);
  return 0;
}

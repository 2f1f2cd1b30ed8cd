#include "fuzz/DecoderFuzz.h"
#include "image/PackBits.h"
#include "image/PackBitsComp.h"

using namespace img;

// Both decoders: the whole block, and the same bytes taken as rows of lineBytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBlock b;
  if (!b.Take(data, size)) return 0;
  CPackBitsComp codec;
  codec.Decompress(b.dst.data(), b.packed, b.lines, b.lineBytes, b.lineBytes, b.packedLen);
  plat::MemorySource source(b.packed, b.packedLen);
  std::vector<uint8_t> row(b.lineBytes);
  for (int y = 0; y < b.lines && packbits::DecodeRow(source, row.data(), row.size()); ++y) {
  }
  return 0;
}

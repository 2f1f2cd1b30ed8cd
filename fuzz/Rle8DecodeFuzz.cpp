/*
 * Runs the RLE8 decoder over the input, into a destination of exactly lines times lineBytes.
 */
#include "fuzz/DecoderFuzz.h"
#include "image/Rle8Comp.h"

using namespace img;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBlock b;
  if (!b.Take(data, size)) return 0;
  CRle8Comp codec;
  codec.Decompress(b.dst.data(), b.packed, b.lines, b.lineBytes, b.lineBytes, b.packedLen);
  return 0;
}

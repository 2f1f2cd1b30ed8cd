/*
 * Runs the PNG decoder, set to RGB colour, into a destination shaped by the input.
 */
#include "fuzz/DecoderFuzz.h"
#include "image/PngComp.h"

using namespace img;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBlock b;
  if (!b.Take(data, size)) return 0;
  CPngComp codec(CPngComp::kColourRgb);
  codec.Decompress(b.dst.data(), b.packed, b.lines, 0, b.lineBytes, b.packedLen);
  return 0;
}

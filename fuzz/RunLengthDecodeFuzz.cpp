/*
 * Runs the CVelComp decoder, giving the row length in bits and then in bytes.
 */
#include "fuzz/DecoderFuzz.h"
#include "image/VelComp.h"

using namespace img;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBlock b;
  if (!b.Take(data, size)) return 0;
  CVelComp codec;
  codec.Decompress(b.dst.data(), b.packed, b.lines, b.lineBytes * 8, b.lineBytes, b.packedLen);
  return 0;
}

/*
 * Runs the shared reader loop with the Sun file type.
 */
#include "fuzz/filters/ReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader(data, size, FLT_TYPE_SUN);
  return 0;
}

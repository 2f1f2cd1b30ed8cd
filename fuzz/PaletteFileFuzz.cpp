/*
 * Feeds the input as text to the palette reader, which fills a local table.
 */
#include <string_view>

#include "image/PaletteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RGBQUAD table[img::CPaletteFile::kEntries];
  img::CPaletteFile::ReadText(std::string_view(reinterpret_cast<const char*>(data), size), table);
  return 0;
}

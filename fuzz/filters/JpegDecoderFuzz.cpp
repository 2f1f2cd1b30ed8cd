// Decodes arbitrary bytes as a JPEG file: the header reader, the set-up and every row must end in
// a result code, never in a read or write outside a buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filters/jpegcodec/JpegDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jpeg::JpegDecoder dec;
  plat::MemorySource source(data, size);
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  if (!jpeg::JpegReadHeader(&info, dec, source)) return 0;
  // Wide frames cost memory and time without reaching new code.
  if (dec.width > 4096) return 0;
  if (jpeg::JpegSetupDecoder(dec) != 0) return 0;
  std::vector<uint8_t> row(dec.lineBytes);
  uint32_t rows = info.height < 512 ? info.height : 512;
  for (uint32_t y = 0; y < rows; ++y) {
    if (jpeg::JpegDecodeRow(dec, row.data()) != 0) break;
  }
  jpeg::JpegFreeDecoder(dec);
  return 0;
}

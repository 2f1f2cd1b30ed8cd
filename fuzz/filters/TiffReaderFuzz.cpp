// The TIFF reader over fuzz input: every page of the chain through FltNewPage, all rows of each.

#include <cstdio>
#include <vector>

#include "filters/include/imgfilter.h"
#include "fuzz/filters/MemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFile file(data, size);
  if (!file.Ok()) return 0;
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  std::snprintf(info.path, sizeof info.path, "%s", file.Path().c_str());
  info.type = FLT_TYPE_TIFF_LSB;
  info.page = 1;
  if (FltGetFileInfo(&info) != 0) return 0;
  FLTHANDLE h = FltOpenFile(&info);
  if (!h) return 0;
  std::vector<uint8_t> rows;
  for (int page = 0; page < 8; ++page) {
    // Headers may claim any size; read only what a small buffer holds.
    const uint64_t packed = (uint64_t{info.bitCount} * info.width + 7) / 8;
    if (packed > (1u << 16) || info.height > (1u << 16)) break;
    rows.resize(packed * 16);
    unsigned done = 0;
    while (FltReadFile(h, rows.data(), 16, &done) == 0 && done == 16) {
    }
    if (FltNewPage(h, &info) != 0) break;
  }
  FltCloseFile(h, 1);
  return 0;
}

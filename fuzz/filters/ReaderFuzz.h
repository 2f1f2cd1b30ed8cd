#pragma once
// Runs a format filter's reader over fuzz input: header, open in both row orders, every row of every
// page (a few pages at most).

#include <cstring>
#include <vector>

#include "filters/include/imgfilter.h"
#include "fuzz/filters/MemoryFile.h"

inline void FuzzReader(const uint8_t* data, size_t size, int type) {
  MemoryFile file(data, size);
  if (!file.Ok()) return;
  for (uint32_t flags : {0u, unsigned{FLT_BOTTOM_UP}}) {
    FltFileInfo info{};
    info.size = FLT_INFO_SIZE;
    info.flags = flags;
    std::snprintf(info.path, sizeof info.path, "%s", file.Path().c_str());
    info.type = static_cast<int16_t>(type);
    info.page = 1;
    if (FltGetFileInfo(&info) != 0) continue;
    // Headers may claim any size; read only what a small buffer holds.
    const uint64_t packed = (uint64_t{info.bitCount} * info.width + 7) / 8;
    if (packed > (1u << 16) || info.height > (1u << 16)) continue;
    // Bottom row first, a page is decoded whole into a work file before its first row comes: keep
    // that file small.
    if (flags && packed * info.height > (1u << 24)) continue;
    FLTHANDLE h = FltOpenFile(&info);
    if (!h) continue;
    for (int page = 0; page < 4; ++page) {
      const uint64_t bytes = (uint64_t{info.bitCount} * info.width + 7) / 8;
      if (bytes > (1u << 16) || info.height > (1u << 16) || (flags && bytes * info.height > (1u << 24))) break;
      std::vector<uint8_t> rows(bytes * 16);
      unsigned done = 0;
      while (FltReadFile(h, rows.data(), 16, &done) == 0 && done == 16) {
      }
      if (info.pageCount <= 1 || FltNewPage(h, &info) != 0) break;
    }
    FltCloseFile(h, 1);
  }
}

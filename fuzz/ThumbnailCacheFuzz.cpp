// The thumbnail cache reader on any bytes: the validity walk, every entry's reading, and the
// bitmaps and the write-back made from what was read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "browse/Thumbnail.h"
#include "browse/ThumbnailCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto bytes = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  for (int side : {160, 80}) {
    browse::CThumbnailCache cache;
    if (!cache.ReadBytes(bytes, "/seed", 0, side)) continue;
    for (browse::CThumbnail& t : cache.Entries()) {
      t.GetCellBitmap();
      t.GetDisplayBitmap();
      plat::VectorSink sink;
      t.WriteRecord(sink);
    }
  }
  return 0;
}

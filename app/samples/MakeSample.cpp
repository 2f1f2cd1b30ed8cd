// Writes the sample document the README opens: a three-page uncompressed TIFF whose page N shows
// N black bars inside a frame, written through the program's own file filters.
//   kelda_make_sample <output.tif>

#include <cstdio>
#include <cstring>
#include <vector>

#include "filters/include/imgfilter.h"

namespace {

constexpr uint32_t kWidth = 1600;
constexpr uint32_t kHeight = 1200;
constexpr int kPages = 3;
constexpr uint32_t kBorder = 8;
// N bars and their gaps take 120 x (2N - 1) pixels, so seven bars (1560) still fit the width of
// 1600; with eight, the unsigned margin in PageRows would wrap around.
constexpr uint32_t kBar = 120;

FltFileInfo PageInfo(const char* path) {
  FltFileInfo info;
  // Zeroing comes before the assignments, so every field not set below is 0 rather than stack
  // garbage.
  std::memset(&info, 0, sizeof info);
  info.size = sizeof info;
  info.flags = FLT_WRITE;
  std::snprintf(info.path, sizeof info.path, "%s", path);
  std::snprintf(info.software, sizeof info.software, "kelda sample");
  info.type = FLT_TYPE_TIFF_MULTI_MSB;
  info.dpi = 200;
  // Agrees with PageRows, which leaves white pixels as 0 bits and sets black ones to 1.
  info.whiteIsZero = 1;
  info.width = kWidth;
  info.height = kHeight;
  info.bitCount = 1;
  info.page = 1;
  return info;
}

// Packed 1-bit rows, 1 black: the frame and `page` bars spaced by their own width.
std::vector<uint8_t> PageRows(int page) {
  const uint32_t stride = (kWidth + 7) / 8;
  std::vector<uint8_t> rows(size_t(stride) * kHeight, 0);
  const uint32_t barsWidth = kBar * (2 * page - 1);
  // Centres the group: page 3 has barsWidth 600 and first 500, giving bars at 500-619, 740-859 and
  // 980-1099.
  const uint32_t first = (kWidth - barsWidth) / 2;
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = rows.data() + size_t(y) * stride;
    const bool edgeRow = y < kBorder || y >= kHeight - kBorder;
    const bool barRow = y >= kHeight / 4 && y < kHeight * 3 / 4;
    for (uint32_t x = 0; x < kWidth; ++x) {
      bool black = edgeRow || x < kBorder || x >= kWidth - kBorder;
      // Even multiples of kBar from the group's left edge are bars and odd ones gaps; the frame
      // has already claimed its own pixels.
      if (!black && barRow && x >= first && x < first + barsWidth) black = ((x - first) / kBar) % 2 == 0;
      // The leftmost pixel is the high bit of its byte, so x = 10 sets 0x20 in byte 1.
      if (black) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelda_make_sample <output.tif>\n");
    return 2;
  }
  FltFileInfo info = PageInfo(argv[1]);
  FLTHANDLE file = FltOpenFile(&info);
  if (!file) {
    std::fprintf(stderr, "kelda_make_sample: cannot write %s (error %d)\n", argv[1], info.error);
    return 1;
  }
  for (int page = 1; page <= kPages; ++page) {
    if (page > 1) {
      // Opening the file already described page 1; later pages pass a fresh description here
      // before their rows are written.
      FltFileInfo next = PageInfo(argv[1]);
      if (FltNewPage(file, &next) != FLT_OK) break;
    }
    const std::vector<uint8_t> rows = PageRows(page);
    unsigned done = 0;
    // The count is in rows, and a short write is treated as a failure even when the call returns
    // FLT_OK.
    if (FltWriteFile(file, rows.data(), kHeight, &done) != FLT_OK || done != kHeight) {
      FltCloseFile(file, 0);
      std::fprintf(stderr, "kelda_make_sample: writing page %d of %s failed\n", page, argv[1]);
      return 1;
    }
  }
  if (FltCloseFile(file, 1) != FLT_OK) {
    std::fprintf(stderr, "kelda_make_sample: closing %s failed\n", argv[1]);
    return 1;
  }
  return 0;
}

/*
 * Makes synthetic images and looks at the TIFF files written from them by independent routes. The
 * written file is listed by tiffdump, decoded by ImageMagick or djpeg, or read back page by page
 * through the filter calls. The helpers share no state; they are joined only by the file path and
 * by the directories that TiffDump returns and DjpegPixels takes. A tool that fails leaves an
 * empty result, so a caller has to check counts before indexing.
 */
#include "tests/filters/TiffTestUtil.h"

#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

namespace flt::test {

Bytes TestRows(uint32_t width, uint32_t height, int bitCount, uint32_t seed) {
  // Rows are packed to whole bytes with no further alignment: 123 pixels take 16 bytes at 1 bit
  // and 369 at 24. The cast keeps the product from wrapping in 32 bits.
  const uint64_t packed = (static_cast<uint64_t>(bitCount) * width + 7) / 8;
  Bytes rows(packed * height);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = &rows[y * packed];
    for (uint32_t x = 0; x < width; ++x) {
      if (bitCount == 1) {
        // The highest bit of a byte is its leftmost pixel: x = 10 sets 0x20 in byte 1.
        if (x % 97 < 3 || y % 61 < 2 || (x + seed * y) % 211 == 0 || (x / 5 + y / 7) % 13 == 0)
          row[x / 8] |= 0x80 >> (x % 8);
      } else if (bitCount == 8) {
        row[x] = static_cast<uint8_t>(x * 3 + y * seed + (x * y) / 7);
      } else {
        row[3 * x] = static_cast<uint8_t>(x + seed);
        row[3 * x + 1] = static_cast<uint8_t>(y * 2);
        row[3 * x + 2] = static_cast<uint8_t>((x ^ y) + 7);
      }
    }
  }
  return rows;
}

FltFileInfo TiffWriteInfo(const std::string& path, int type, uint32_t width, uint32_t height, int bitCount) {
  FltFileInfo info = MakeInfo(path, type, FLT_WRITE);
  info.width = width;
  info.height = height;
  info.bitCount = static_cast<uint16_t>(bitCount);
  info.dpi = 300;
  info.whiteIsZero = 1;
  std::strcpy(info.maker, "Maker");
  std::strcpy(info.software, "Scan 1.0");
  std::strcpy(info.model, "M1");
  for (int i = 0; i < 256; ++i) info.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return info;
}

// An absent tag and a line without brackets both give an empty text, on which std::stoull throws.
// The search for the last '>' lets a text value contain one itself.
std::string DumpedIfd::Values(int tag) const {
  auto it = tags.find(tag);
  if (it == tags.end()) return "";
  const size_t open = it->second.find('<'), close = it->second.rfind('>');
  if (open == std::string::npos || close == std::string::npos) return "";
  return it->second.substr(open + 1, close - open - 1);
}

std::vector<DumpedIfd> TiffDump(const std::string& path) {
  std::string out;
  std::vector<DumpedIfd> dirs;
  if (!RunTool({"tiffdump", path}, &out)) return dirs;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long long offset, next;
    int n;
    // The suppressed %*[^)] skips the bracketed second form of the offset and is not counted, so a
    // full match returns 3.
    if (std::sscanf(line.c_str(), "Directory %d: offset %llu (%*[^)]) next %llu", &n, &offset, &next) == 3) {
      dirs.push_back({offset, next, {}});
      continue;
    }
    const size_t open = line.find(" ("), close = line.find(") ");
    if (dirs.empty() || open == std::string::npos || close == std::string::npos || close < open) continue;
    // From "ImageWidth (256) SHORT (3) 1<200>" this takes tag 256 and keeps the text from "SHORT"
    // on.
    const int tag = std::atoi(line.c_str() + open + 2);
    dirs.back().tags[tag] = line.substr(close + 2);
  }
  return dirs;
}

RgbImage MagickPixels(const std::string& path, int page) {
  std::string ppm;
  RgbImage img;
  if (!RunTool({"convert", path + "[" + std::to_string(page) + "]", "-depth", "8", "ppm:-"}, &ppm)) return img;
  EXPECT_TRUE(ParsePnm(ppm, &img));
  return img;
}

std::vector<Bytes> ReadAllPages(const std::string& path, std::vector<FltFileInfo>* infos) {
  std::vector<Bytes> pages;
  FltFileInfo info = MakeInfo(path, FLT_TYPE_TIFF_LSB);
  FLTHANDLE h = FltOpenFile(&info);
  EXPECT_NE(h, nullptr) << path << ": " << info.error;
  if (!h) return pages;
  for (;;) {
    // Computed again for each page, because FltNewPage puts the shape of the new page into info.
    const uint64_t packed = (uint64_t{info.bitCount} * info.width + 7) / 8;
    Bytes rows(packed * info.height);
    unsigned done = 0;
    EXPECT_EQ(FltReadFile(h, rows.data(), info.height, &done), 0) << "page " << info.page;
    EXPECT_EQ(done, info.height);
    pages.push_back(rows);
    if (infos) infos->push_back(info);
    if (info.page >= info.pageCount) break;
    if (FltNewPage(h, &info) != 0) {
      ADD_FAILURE() << "new page " << info.page << ": " << info.error;
      break;
    }
  }
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  return pages;
}

}  // namespace flt::test

namespace flt::test {

RgbImage DjpegPixels(const std::string& path, const DumpedIfd& ifd) {
  RgbImage img;
  const Bytes file = ReadAll(path);
  const uint64_t at = std::stoull(ifd.Values(513)), length = std::stoull(ifd.Values(514));
  EXPECT_LE(at + length, file.size());
  // EXPECT_LE records the failure but goes on, so this check is what keeps the copy inside the
  // file.
  if (at + length > file.size()) return img;
  const std::string jpg = path + ".jpg";
  WriteAll(jpg, Bytes(file.begin() + at, file.begin() + at + length));
  std::string pnm;
  if (!RunTool({"djpeg", "-nosmooth", "-pnm", jpg}, &pnm)) return img;
  EXPECT_TRUE(ParsePnm(pnm, &img));
  return img;
}

int MaxDifference(const RgbImage& a, const RgbImage& b) {
  EXPECT_EQ(a.rgb.size(), b.rgb.size());
  int max = 0;
  // The bytes are promoted to int before the subtraction, so 3 - 250 is -247 and counts as 247.
  for (size_t i = 0; i < std::min(a.rgb.size(), b.rgb.size()); ++i) max = std::max(max, std::abs(a.rgb[i] - b.rgb[i]));
  return max;
}

}  // namespace flt::test

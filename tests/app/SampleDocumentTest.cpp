// The README's sample document: three pages, page N showing N bars, readable by the program's
// filters and by libtiff's tools.

#include <gtest/gtest.h>

#include <string>

#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/TiffTestUtil.h"

namespace {

using namespace flt::test;

int BarsOnMiddleRow(const Bytes& rows, uint32_t width, uint32_t height) {
  const uint32_t stride = (width + 7) / 8;
  const uint8_t* row = rows.data() + size_t(stride) * (height / 2);
  int bars = 0;
  bool inside = false;
  // Inside the frame: the border is black on every row.
  for (uint32_t x = 16; x + 16 < width; ++x) {
    const bool black = row[x / 8] & (0x80 >> (x % 8));
    if (black && !inside) ++bars;
    inside = black;
  }
  return bars;
}

TEST(SampleDocumentTest, ThreePagesEachShowingItsNumber) {
  ScratchDir dir;
  const std::string path = dir.File("three-pages.tif");
  ASSERT_TRUE(RunTool({KELDA_MAKE_SAMPLE, path}));
  std::vector<FltFileInfo> infos;
  const std::vector<Bytes> pages = ReadAllPages(path, &infos);
  ASSERT_EQ(pages.size(), 3u);
  for (size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(infos[p].bitCount, 1);
    EXPECT_EQ(infos[p].pageCount, 3);
    EXPECT_EQ(BarsOnMiddleRow(pages[p], infos[p].width, infos[p].height), int(p) + 1) << "page " << p + 1;
  }
  if (!ToolInstalled("tiffinfo")) GTEST_SKIP() << "tiffinfo missing";
  std::string out;
  ASSERT_TRUE(RunTool({"tiffinfo", path}, &out));
  size_t directories = 0;
  for (size_t at = out.find("TIFF Directory"); at != std::string::npos; at = out.find("TIFF Directory", at + 1))
    ++directories;
  EXPECT_EQ(directories, 3u);
  EXPECT_NE(out.find("Compression Scheme: None"), std::string::npos);
}

}  // namespace

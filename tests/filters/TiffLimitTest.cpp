// Files that would pass the 32-bit offsets of TIFF. The filter is built here with a small last
// offset (KELDA_TIFF_TEST_FILE_LIMIT) so that the limit is reached with a few kilobytes.

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filters/include/imgfilter.h"

namespace {

constexpr uint64_t kLimit = KELDA_TIFF_TEST_FILE_LIMIT;

class TempFolder {
 public:
  TempFolder() {
    std::string t = (std::filesystem::temp_directory_path() / "tifflimitXXXXXX").string();
    path_ = mkdtemp(t.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

FltFileInfo Record(const std::string& path, int type, uint32_t width, uint32_t height) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = FLT_WRITE;
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.type = static_cast<int16_t>(type);
  info.width = width;
  info.height = height;
  info.bitCount = 1;
  info.whiteIsZero = 1;
  info.page = 1;
  return info;
}

TEST(TiffLimitTest, RowsThatWouldPassTheLastOffsetAreRefused) {
  TempFolder dir;
  const std::string path = dir.File("big.tif");
  FltFileInfo w = Record(path, FLT_TYPE_TIFF_LSB, 800, 1000);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> rows(100 * 1000, 0x3C);
  unsigned done = 0;
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1000, &done), FLT_ERR_4GB);
  const unsigned fit = static_cast<unsigned>((kLimit + 1 - 354) / 100);
  EXPECT_EQ(done, fit);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_4GB);
  // What was written before is a whole file.
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 354 + 100 * uint64_t{fit});
  FltFileInfo r = Record(path, FLT_TYPE_TIFF_LSB, 0, 0);
  r.flags = 0;
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.height, fit);

  // Coded rows stop the same way; the strip ends with the last row that fitted.
  std::mt19937 noise(7);
  for (auto& b : rows) b = static_cast<uint8_t>(noise());
  w = Record(path, FLT_TYPE_TIFF_G4_LSB, 800, 1000);
  h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1000, &done), FLT_ERR_4GB);
  EXPECT_GT(done, 0u);
  EXPECT_LT(done, 1000u);
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  EXPECT_LE(std::filesystem::file_size(path), kLimit + 1);
}

TEST(TiffLimitTest, APageThatWouldStartPastTheLastOffsetIsRefused) {
  TempFolder dir;
  const std::string path = dir.File("pages.tif");
  FltFileInfo w = Record(path, FLT_TYPE_TIFF_MULTI_MSB, 800, 196);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> rows(100 * 196, 0x81);
  unsigned done = 0;
  ASSERT_EQ(FltWriteFile(h, rows.data(), 196, &done), 0);
  FltFileInfo next = Record(path, FLT_TYPE_TIFF_MULTI_MSB, 800, 10);
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_4GB);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_4GB);
  // The file cannot be completed; nothing is left of it.
  EXPECT_EQ(FltCloseFile(h, 1), FLT_ERR_4GB);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(path).parent_path()));
}

}  // namespace

// Sun raster data that would pass the 2 GB the format allows. The filter is built here with a small
// limit (KELDA_SUN_TEST_DATA_LIMIT) so that it is reached with a few kilobytes.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filters/include/imgfilter.h"
#include "platform/core/ByteOrder.h"

namespace {

constexpr uint64_t kLimit = KELDA_SUN_TEST_DATA_LIMIT;
constexpr uint32_t kWidth = 100;  // 100 bytes a row at 8 bits, no pad byte

class TempFolder {
 public:
  TempFolder() {
    std::string t = (std::filesystem::temp_directory_path() / "sunlimitXXXXXX").string();
    path_ = mkdtemp(t.data());
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::string File(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

FltFileInfo Record(const std::string& path, int type, uint32_t flags) {
  FltFileInfo info{};
  info.size = FLT_INFO_SIZE;
  info.flags = flags;
  std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
  info.type = static_cast<int16_t>(type);
  info.width = kWidth;
  info.height = 1000;
  info.bitCount = 8;
  info.whiteIsZero = 1;
  info.page = 1;
  return info;
}

// Every row of the file and its header's length word.
std::vector<uint8_t> ReadBack(const std::string& path, FltFileInfo* r, uint32_t* lengthWord) {
  *r = Record(path, 0, 0);
  EXPECT_EQ(FltGetFileInfo(r), 0);
  FLTHANDLE h = FltOpenFile(r);
  EXPECT_NE(h, nullptr);
  std::vector<uint8_t> rows(uint64_t{r->width} * r->height);
  unsigned done = 0;
  if (h) {
    EXPECT_EQ(FltReadFile(h, rows.data(), r->height, &done), 0);
    FltCloseFile(h, 0);
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  uint8_t head[32] = {};
  EXPECT_EQ(std::fread(head, 1, 32, f), 32u);
  std::fclose(f);
  *lengthWord = plat::ReadBE32(head + 16);
  return rows;
}

TEST(SunLimitTest, RowsThatWouldPassTheLimitAreRefusedAndTheRestIsAWholeFile) {
  TempFolder dir;
  const std::string path = dir.File("big.ras");
  std::mt19937 noise(5);
  std::vector<uint8_t> rows(uint64_t{kWidth} * 1000);
  for (auto& b : rows) b = static_cast<uint8_t>(noise() % 4 == 0 ? 0x80 : noise());
  for (int type : {FLT_TYPE_SUN, FLT_TYPE_SUN_RLE}) {
    SCOPED_TRACE(type);
    FltFileInfo w = Record(path, type, FLT_WRITE);
    FLTHANDLE h = FltOpenFile(&w);
    ASSERT_NE(h, nullptr);
    // A call within the limit, then one that crosses it: the rows that fit are written and counted.
    unsigned done = 0;
    ASSERT_EQ(FltWriteFile(h, rows.data(), 3, &done), 0);
    EXPECT_EQ(FltWriteFile(h, rows.data() + 3 * kWidth, 997, &done), FLT_ERR_4GB);
    const unsigned accepted = 3 + done;
    if (type == FLT_TYPE_SUN) {
      EXPECT_EQ(accepted, kLimit / kWidth);
    }
    EXPECT_GT(done, 0u);
    EXPECT_LT(accepted, 1000u);
    EXPECT_EQ(FltWriteFile(h, rows.data() + uint64_t{accepted} * kWidth, 1, &done), FLT_ERR_4GB);
    EXPECT_EQ(done, 0u);
    ASSERT_EQ(FltCloseFile(h, 1), 0);

    FltFileInfo r;
    uint32_t length = 0;
    const std::vector<uint8_t> back = ReadBack(path, &r, &length);
    EXPECT_EQ(r.height, accepted);
    EXPECT_LE(length, kLimit);
    EXPECT_EQ(std::filesystem::file_size(path), 800 + uint64_t{length});
    EXPECT_TRUE(std::equal(back.begin(), back.end(), rows.begin()));
  }
}

TEST(SunLimitTest, TheCodeOfAnOpenRunCountsTowardTheLimit) {
  TempFolder dir;
  const std::string path = dir.File("runs.ras");
  // 1995 bytes that code as themselves (no two alike in a row, no 0x80), then one run to the end of
  // the page. The run's code grows by 3 bytes every 256 copies: with 22 rows it takes 3 bytes
  // (1998 in all), a 23rd would make it 6, past the limit, and is refused, as are the rows after it.
  const uint32_t height = 30;
  std::vector<uint8_t> rows(uint64_t{kWidth} * height, 0x41);
  for (size_t i = 0; i < kLimit - 5; ++i) rows[i] = static_cast<uint8_t>(0x42 + i % 50);
  FltFileInfo w = Record(path, FLT_TYPE_SUN_RLE, FLT_WRITE);
  w.height = height;
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  unsigned done = 0;
  EXPECT_EQ(FltWriteFile(h, rows.data(), height, &done), FLT_ERR_4GB);
  EXPECT_EQ(done, 22u);
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  FltFileInfo r;
  uint32_t length = 0;
  const std::vector<uint8_t> back = ReadBack(path, &r, &length);
  EXPECT_EQ(r.height, 22u);
  EXPECT_EQ(length, 1998u);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), rows.begin()));
}

}  // namespace

// The CAD-overlay run-length filter: row records as the format lays them out, runs that reach
// outside the row, headers, early commits and the 16-bit limits.

#include <gtest/gtest.h>

#include "filters/include/imgfilter.h"
#include "filters/rlc/RlcRows.h"
#include "platform/core/ByteOrder.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {
namespace {

Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words) b.insert(b.end(), {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
  return b;
}

FltFileInfo RlcInfo(const std::string& path, uint32_t width, uint32_t height) {
  FltFileInfo info = MakeInfo(path, FLT_TYPE_RLC, FLT_WRITE);
  info.width = width;
  info.height = height;
  info.bitCount = 1;
  return info;
}

TEST(RlcTest, RowRecords) {
  struct Case {
    uint32_t width;
    Bytes row;
    Bytes record;
  } cases[] = {
      {16, {0x80, 0x00}, Words({1, 15, 16})},  // leftmost pixel
      {16, {0x00, 0x01}, Words({1, 0, 1})},    // rightmost pixel
      {12, {0x80, 0x00}, Words({1, 11, 12})},  // the padding bits are not counted
      {12, {0x00, 0x00}, Words({0})},
      {20, {0xFF, 0xC0, 0x70}, Words({2, 0, 3, 10, 20})},  // from the right edge to the left
      {9, {0xFF, 0x80}, Words({1, 0, 9})},
      {8, {0xAA}, Words({4, 1, 2, 3, 4, 5, 6, 7, 8})},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record;
    RlcEncodeRow(c.row.data(), c.width, &record);
    EXPECT_EQ(record, c.record) << c.width;
  }
}

TEST(RlcTest, WritesAndReadsFiles) {
  ScratchDir dir;
  for (uint32_t width : {1u, 12u, 20u, 333u}) {
    const Bytes rows = PatternRows(width, 17, 1);
    FltFileInfo w = RlcInfo(dir.File("a.rlc"), width, 17);
    ASSERT_EQ(WriteRows(w, rows), 0);
    const Bytes file = ReadAll(w.path);
    EXPECT_EQ(plat::ReadBE16(&file[0]), 17);
    EXPECT_EQ(plat::ReadBE16(&file[2]), width);
    FltFileInfo r = MakeInfo(w.path, FLT_TYPE_RLC);
    ASSERT_EQ(FltGetFileInfo(&r), 0);
    EXPECT_EQ(r.type, FLT_TYPE_RLC);
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, 17u);
    EXPECT_EQ(r.bitCount, 1);
    EXPECT_EQ(r.pageCount, 1);
    EXPECT_EQ(ReadRows(&r), rows) << width;
  }
  // An all-white row is its count alone; the pairs (0, 3) and (10, 20) of a 20-pixel row.
  FltFileInfo w = RlcInfo(dir.File("b.rlc"), 20, 2);
  ASSERT_EQ(WriteRows(w, {0, 0, 0, 0xFF, 0xC0, 0x70}), 0);
  EXPECT_EQ(ReadAll(w.path), Words({2, 20, 0, 2, 0, 3, 10, 20}));
}

TEST(RlcTest, RunsOutsideTheRowAreClipped) {
  ScratchDir dir;
  const std::string path = dir.File("c.rlc");
  // Width 12: a pair past the width, one backwards, one empty, one in the row.
  WriteAll(path, Words({1, 12, 4, 9, 40000, 7, 3, 5, 5, 0, 1}));
  FltFileInfo r = MakeInfo(path, FLT_TYPE_RLC);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(ReadRows(&r), (Bytes{0xE0, 0x10}));
  // The data end inside a pair.
  WriteAll(path, Words({2, 12, 1, 0, 1, 1, 3}));
  r = MakeInfo(path, FLT_TYPE_RLC);
  FLTHANDLE h = FltOpenFile(&r);
  ASSERT_NE(h, nullptr);
  Bytes rows(4);
  unsigned done = 0;
  EXPECT_EQ(FltReadFile(h, rows.data(), 2, &done), FLT_ERR_READ);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  for (const Bytes& bad : {Words({0, 12}), Words({1, 0}), Bytes{0, 1, 0}}) {
    WriteAll(path, bad);
    r = MakeInfo(path, FLT_TYPE_RLC);
    EXPECT_EQ(FltGetFileInfo(&r), bad.size() < 4 ? FLT_ERR_READ : FLT_ERR_HEADER);
  }
}

TEST(RlcTest, EarlyCommitAndLimits) {
  ScratchDir dir;
  const Bytes rows = PatternRows(30, 5, 1);
  FltFileInfo w = RlcInfo(dir.File("e.rlc"), 30, 10);
  ASSERT_EQ(WritePartial(w, rows, 5), 0);
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_RLC);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.height, 5u);
  EXPECT_EQ(ReadRows(&r), rows);

  struct Record {
    int type;
    uint32_t width, height;
    int error;
  } records[] = {{FLT_TYPE_RLC, 70000, 1, FLT_ERR_SIZE_RLC}, {FLT_TYPE_RLC, 1, 65536, FLT_ERR_SIZE_RLC},
                 {FLT_TYPE_RLC, 0, 1, FLT_ERR_PARAM}, {FLT_TYPE_RLC, 1, 0, FLT_ERR_PARAM}};
  for (const Record& c : records) {
    FltFileInfo bad = RlcInfo(dir.File("w.rlc"), c.width, c.height);
    EXPECT_EQ(FltOpenFile(&bad), nullptr);
    EXPECT_EQ(bad.error, c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("w.rlc")));

  // A call that starts below the height writes every row, up to what the header can count.
  FltFileInfo big = RlcInfo(dir.File("big.rlc"), 1, 65535);
  FLTHANDLE h = FltOpenFile(&big);
  ASSERT_NE(h, nullptr);
  const Bytes many(65535, 0x80);
  unsigned done = 0;
  ASSERT_EQ(FltWriteFile(h, many.data(), 65000, &done), 0);
  EXPECT_EQ(FltWriteFile(h, many.data(), 536, &done), FLT_ERR_SIZE_RLC);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(FltWriteFile(h, many.data(), 535, &done), 0);
  EXPECT_EQ(FltWriteFile(h, many.data(), 1, &done), FLT_ERR_WRITE);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  r = MakeInfo(big.path, FLT_TYPE_RLC);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.height, 65535u);
  // Rows past the page's height are written while the header can count them.
  FltFileInfo over = RlcInfo(dir.File("over.rlc"), 8, 2);
  h = FltOpenFile(&over);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FltWriteFile(h, many.data(), 3, &done), 0);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  r = MakeInfo(over.path, FLT_TYPE_RLC);
  EXPECT_EQ(ReadRows(&r), Bytes(3, 0x80));
}

// The bilevel writers take only 1-bit pages: the first bytes of a grey or colour row would come
// back as stripes from a file that was reported saved.
TEST(RlcTest, BilevelWritersRefuseDeeperPages) {
  ScratchDir dir;
  for (int type : {FLT_TYPE_RLC, FLT_TYPE_CALS, FLT_TYPE_IGR}) {
    SCOPED_TRACE(type);
    for (uint16_t bits : {8, 24}) {
      FltFileInfo w = RlcInfo(dir.File("deep"), 40, 6);
      w.type = static_cast<int16_t>(type);
      w.bitCount = bits;
      EXPECT_EQ(FltOpenFile(&w), nullptr) << bits;
      EXPECT_EQ(w.error, FLT_ERR_PARAM) << bits;
      EXPECT_FALSE(std::filesystem::exists(w.path)) << bits;
    }
    const Bytes rows = PatternRows(40, 6, 1);
    FltFileInfo w = RlcInfo(dir.File("flat"), 40, 6);
    w.type = static_cast<int16_t>(type);
    w.dpi = 300;
    ASSERT_EQ(WriteRows(w, rows), 0);
    FltFileInfo r = MakeInfo(w.path, type);
    ASSERT_EQ(FltGetFileInfo(&r), 0);
    EXPECT_EQ(ReadRows(&r), rows);
  }
}

}  // namespace
}  // namespace flt::test

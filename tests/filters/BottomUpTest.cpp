// Rows bottom row first (FLT_BOTTOM_UP) through the filters whose formats store the top row first:
// PCX and DCX, Sun raster, Intergraph and the CAD-overlay run lengths. Reading delivers the stored
// rows from the bottom; writing takes them from the bottom and stores them top row first, also when
// the page ends early.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "filters/include/imgfilter.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {
namespace {

constexpr uint32_t kWidth = 37, kHeight = 23;
constexpr unsigned kChunk = 5;  // rows per call, so that calls end inside blocks

struct Case {
  int type;
  int bits;
};

uint64_t RowBytes(int bits) { return (uint64_t{kWidth} * bits + 7) / 8; }

Bytes Reversed(const Bytes& rows, int bits) {
  const uint64_t n = RowBytes(bits), count = rows.size() / n;
  Bytes out(rows.size());
  for (uint64_t y = 0; y < count; ++y) std::copy_n(&rows[y * n], n, &out[(count - 1 - y) * n]);
  return out;
}

FltFileInfo Record(const std::string& path, const Case& c, uint32_t flags, uint32_t height = kHeight) {
  FltFileInfo info = MakeInfo(path, c.type, flags);
  info.width = kWidth;
  info.height = height;
  info.bitCount = static_cast<uint16_t>(c.bits);
  info.dpi = 200;
  info.whiteIsZero = 1;
  for (int i = 0; i < 256; ++i) info.palette[i] = FltRgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 3), 0};
  return info;
}

// Reads the current page in calls of kChunk rows, then checks that nothing is left.
Bytes ReadInChunks(FLTHANDLE h, const FltFileInfo& info) {
  const uint64_t n = RowBytes(info.bitCount);
  Bytes rows(n * info.height);
  for (uint32_t y = 0; y < info.height;) {
    unsigned done = 0;
    EXPECT_EQ(FltReadFile(h, &rows[y * n], kChunk, &done), 0) << "row " << y;
    EXPECT_EQ(done, std::min(kChunk, info.height - y));
    if (done == 0) break;
    y += done;
  }
  unsigned done = 0;
  uint8_t spare[16];
  EXPECT_EQ(FltReadFile(h, spare, 1, &done), FLT_ERR_READ);
  return rows;
}

Bytes ReadAll(const std::string& path, const Case& c, uint32_t flags, FltFileInfo* got) {
  *got = Record(path, c, flags);
  FLTHANDLE h = FltOpenFile(got);
  EXPECT_NE(h, nullptr) << got->error;
  if (!h) return {};
  Bytes rows = ReadInChunks(h, *got);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  return rows;
}

// Writes `count` rows, bottom row first, in calls of kChunk rows: the rows of `page` from its end.
void WriteBottomUp(FLTHANDLE h, const Bytes& page, int bits, unsigned count) {
  const Bytes turned = Reversed(page, bits);
  const uint64_t n = RowBytes(bits);
  for (unsigned y = 0; y < count;) {
    const unsigned take = std::min(kChunk, count - y);
    unsigned done = 0;
    ASSERT_EQ(FltWriteFile(h, &turned[y * n], take, &done), 0) << "row " << y;
    ASSERT_EQ(done, take);
    y += take;
  }
}

class BottomUp : public ::testing::TestWithParam<Case> {};

TEST_P(BottomUp, ReadingDeliversTheBottomRowFirst) {
  const Case c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("page");
  const Bytes rows = PatternRows(kWidth, kHeight, c.bits, 3);
  ASSERT_EQ(WriteRows(Record(path, c, FLT_WRITE), rows), 0);
  FltFileInfo info;
  EXPECT_EQ(ReadAll(path, c, FLT_BOTTOM_UP, &info), Reversed(rows, c.bits));
  EXPECT_EQ(info.height, kHeight);
}

TEST_P(BottomUp, WritingStoresTheTopRowFirst) {
  const Case c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("page");
  const Bytes rows = PatternRows(kWidth, kHeight, c.bits, 4);
  FltFileInfo w = Record(path, c, FLT_WRITE | FLT_BOTTOM_UP);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr) << w.error;
  WriteBottomUp(h, rows, c.bits, kHeight);
  // The page is full: a further row is refused as in order.
  unsigned done = 0;
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_WRITE);
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  FltFileInfo info;
  EXPECT_EQ(ReadAll(path, c, 0, &info), rows);
  // Read back the same way, the rows come as they were given.
  EXPECT_EQ(ReadAll(path, c, FLT_BOTTOM_UP, &info), Reversed(rows, c.bits));
}

TEST_P(BottomUp, APageEndedEarlyKeepsTheRowsGiven) {
  const Case c = GetParam();
  ScratchDir dir;
  const std::string path = dir.File("page");
  const Bytes rows = PatternRows(kWidth, kHeight, c.bits, 5);
  FltFileInfo w = Record(path, c, FLT_WRITE | FLT_BOTTOM_UP);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  const unsigned given = 11;
  WriteBottomUp(h, rows, c.bits, given);
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  FltFileInfo info;
  const Bytes back = ReadAll(path, c, 0, &info);
  EXPECT_EQ(info.height, given);
  const uint64_t n = RowBytes(c.bits);
  EXPECT_EQ(back, Bytes(rows.end() - static_cast<std::ptrdiff_t>(given * n), rows.end()));
}

TEST_P(BottomUp, AnAbandonedWriteLeavesNothing) {
  const Case c = GetParam();
  ScratchDir dir;
  FltFileInfo w = Record(dir.File("page"), c, FLT_WRITE | FLT_BOTTOM_UP);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  WriteBottomUp(h, PatternRows(kWidth, kHeight, c.bits, 6), c.bits, 7);
  EXPECT_EQ(FltCloseFile(h, 0), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(, BottomUp,
                         ::testing::Values(Case{FLT_TYPE_RLC, 1}, Case{FLT_TYPE_PCX, 1}, Case{FLT_TYPE_PCX, 8},
                                           Case{FLT_TYPE_PCX, 24}, Case{FLT_TYPE_SUN, 1}, Case{FLT_TYPE_SUN, 8},
                                           Case{FLT_TYPE_SUN, 24}, Case{FLT_TYPE_SUN_RLE, 1}, Case{FLT_TYPE_SUN_RLE, 8},
                                           Case{FLT_TYPE_IGR, 1}, Case{FLT_TYPE_IGR_G4, 1}, Case{FLT_TYPE_IGR_RLE, 1},
                                           Case{FLT_TYPE_IGR_RLE2, 1}),
                         [](const auto& p) {
                           return "type" + std::to_string(p.param.type) + "_" + std::to_string(p.param.bits) + "bit";
                         });

// Each DCX page is turned on its own, written and read.
TEST(BottomUpDcx, EveryPageIsTurned) {
  ScratchDir dir;
  const std::string path = dir.File("pages.dcx");
  const Case pages[3] = {{FLT_TYPE_DCX, 8}, {FLT_TYPE_DCX, 1}, {FLT_TYPE_DCX, 24}};
  Bytes rows[3];
  FltFileInfo w = Record(path, pages[0], FLT_WRITE | FLT_BOTTOM_UP);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  for (int p = 0; p < 3; ++p) {
    rows[p] = PatternRows(kWidth, kHeight, pages[p].bits, 10 + p);
    if (p > 0) {
      FltFileInfo next = Record(path, pages[p], FLT_WRITE | FLT_BOTTOM_UP);
      ASSERT_EQ(FltNewPage(h, &next), 0);
    }
    WriteBottomUp(h, rows[p], pages[p].bits, kHeight);
  }
  ASSERT_EQ(FltCloseFile(h, 1), 0);

  for (uint32_t flags : {0u, FLT_BOTTOM_UP}) {
    FltFileInfo r = Record(path, pages[0], flags);
    h = FltOpenFile(&r);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(r.pageCount, 3);
    for (int p = 0; p < 3; ++p) {
      if (p > 0) {
        ASSERT_EQ(FltNewPage(h, &r), 0);
      }
      EXPECT_EQ(r.bitCount, pages[p].bits);
      EXPECT_EQ(ReadInChunks(h, r), flags ? Reversed(rows[p], pages[p].bits) : rows[p]) << "page " << p + 1;
    }
    EXPECT_EQ(FltCloseFile(h, 1), 0);
  }
}

// The CAD-overlay header counts rows in 16 bits: a call that would pass them is refused whole when
// it is made, not when the rows reach the format at the commit.
TEST(BottomUpRlc, ACallPastTheRowLimitIsRefusedAtOnce) {
  ScratchDir dir;
  const std::string path = dir.File("page.rlc");
  const Case c{FLT_TYPE_RLC, 1};
  FltFileInfo w = Record(path, c, FLT_WRITE | FLT_BOTTOM_UP, 65535);
  w.width = 8;
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  Bytes rows(65000);
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = static_cast<uint8_t>(y);
  unsigned done = 0;
  ASSERT_EQ(FltWriteFile(h, rows.data(), 65000, &done), 0);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1000, &done), FLT_ERR_SIZE_RLC);
  EXPECT_EQ(done, 0u);
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  FltFileInfo r = MakeInfo(path, FLT_TYPE_RLC);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.height, 65000u);
  const Bytes back = ReadRows(&r);
  ASSERT_EQ(back.size(), rows.size());
  EXPECT_EQ(back.front(), rows.back());
  EXPECT_EQ(back.back(), rows.front());
}

}  // namespace
}  // namespace flt::test

// The CALS type 1 filter through the dispatcher: header records, Group 4 data, early commits, files
// exchanged with ImageMagick; and the buffered byte reader.

#include <fcntl.h>

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "filters/ccitt/G4Encoder.h"
#include "filters/common/BufferedReader.h"
#include "filters/include/imgfilter.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/MiniTiff.h"

namespace flt::test {
namespace {

// Drives the CALS filter through the public Flt calls on files in a scratch folder, then checks
// the bytes on disk and the rows read back. LineArt makes 1-bit pages, CalsInfo fills the write
// record, and Header and Record build and cut the 2048-byte block of 128-byte records that stands
// before the Group 4 data. Expected streams come from G4Encoder used directly, and ImageMagick's
// convert is the outside check in both directions. The last test reads through BufferedReader
// alone, without the filter.
Bytes LineArt(uint32_t width, uint32_t height) {
  const uint64_t lineBytes = (width + 7) / 8;
  Bytes rows(lineBytes * height);
  // Vertical strokes 3 pixels wide, horizontal ones 2 rows high and a slanted line. The leftmost
  // pixel is the top bit: x = 10 sets 0x20 in byte 1. Padding bits stay 0, so rows read back can
  // be compared whole.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if (x % 250 < 3 || y % 170 < 2 || (x + 2 * y) % 511 == 0) rows[y * lineBytes + x / 8] |= 0x80 >> (x % 8);
  return rows;
}

// Takes at most 16 records of at most 128 characters, since nothing here checks the copy. Blanks
// fill each record's tail; no terminating zero is written.
Bytes Header(const std::vector<std::string>& records) {
  Bytes h(2048, ' ');
  for (size_t i = 0; i < records.size(); ++i) std::memcpy(&h[i * 128], records[i].data(), records[i].size());
  return h;
}

std::string Record(const Bytes& file, int r) {
  std::string s(file.begin() + r * 128, file.begin() + (r + 1) * 128);
  // In a blank record find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// The tests rely on these values: dpi 400 becomes "rdensty: 0400", and the three strings become
// the notes record, each followed by a comma.
FltFileInfo CalsInfo(const std::string& path, uint32_t width, uint32_t height) {
  FltFileInfo info = MakeInfo(path, FLT_TYPE_CALS, FLT_WRITE);
  info.width = width;
  info.height = height;
  info.bitCount = 1;
  info.dpi = 400;
  std::strcpy(info.maker, "Maker");
  std::strcpy(info.software, "Scan 1.0");
  std::strcpy(info.model, "M1");
  return info;
}

TEST(CalsTest, WritesTheHeaderAndOneT6Stream) {
  ScratchDir dir;
  const uint32_t width = 2000, height = 3000;
  Bytes rows = LineArt(width, height);
  FltFileInfo w = CalsInfo(dir.File("a.cal"), width, height);
  ASSERT_EQ(WriteRows(w, rows), 0);
  Bytes file = ReadAll(w.path);
  const char* expected[] = {"srcdocid: NONE", "dstdocid: NONE",   "txtfilid: NONE",         "figid: NONE",
                            "srcgph: NONE",   "doccls: NONE",     "rtype: 1",               "rorient: 000,270",
                            "rpelcnt: 002000,003000", "rdensty: 0400", "notes: Maker,Scan 1.0,M1,"};
  for (int r = 0; r < 11; ++r) EXPECT_EQ(Record(file, r), expected[r]);
  // Eleven records are in use; the other five of the 16 (16 * 128 = 2048) must be blanks.
  for (int r = 11; r < 16; ++r) EXPECT_EQ(Record(file, r), "");
  G4Encoder enc(width);
  VectorSink sink;
  // 2000 pixels make 250 bytes a row.
  for (uint32_t y = 0; y < height; ++y) enc.EncodeRow(&rows[y * 250], sink);
  enc.End(sink, false);
  EXPECT_EQ(file.size(), 2048 + sink.bytes.size());
  // The size check above comes first, so that equal bytes here mean the file holds this one stream
  // and nothing after it.
  EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), file.begin() + 2048));

  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_CALS);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.width, width);
  EXPECT_EQ(r.height, height);
  EXPECT_EQ(r.dpi, 400);
  EXPECT_EQ(r.bitCount, 1);
  EXPECT_EQ(r.pageCount, 1);
  EXPECT_EQ(r.whiteIsZero, 1u);
  EXPECT_EQ(ReadRows(&r), rows);
}

TEST(CalsTest, AnEarlyCommitRecordsTheRowsWritten) {
  ScratchDir dir;
  Bytes rows = LineArt(2000, 100);
  FltFileInfo w = CalsInfo(dir.File("e.cal"), 2000, 3000);
  // Commits after 100 of the 3000 rows declared. The header must then give 100, or a reader would
  // expect rows that the data do not hold.
  ASSERT_EQ(WritePartial(w, rows, 100), 0);
  Bytes file = ReadAll(w.path);
  EXPECT_EQ(Record(file, 8), "rpelcnt: 002000,000100");
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_CALS);
  EXPECT_EQ(ReadRows(&r), rows);
}

TEST(CalsTest, WritesAfterTheLastRowAndBadRecords) {
  ScratchDir dir;
  FltFileInfo w = CalsInfo(dir.File("w.cal"), 16, 2);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  Bytes rows(6, 0x3C);
  unsigned done = 0;
  // The record declares 2 rows of 2 bytes, yet a third is accepted and the fourth is refused. The
  // refusal does not spoil the file: the close still commits, and the height read back is 3.
  EXPECT_EQ(FltWriteFile(h, rows.data(), 3, &done), 0);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_WRITE);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_CALS);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.height, 3u);

  // Deeper records would be coded as a striped bilevel page.
  for (auto change : {+[](FltFileInfo& i) { i.width = 0; }, +[](FltFileInfo& i) { i.height = 0; },
                      +[](FltFileInfo& i) { i.size = 1417; }, +[](FltFileInfo& i) { i.bitCount = 8; },
                      +[](FltFileInfo& i) { i.bitCount = 24; }}) {
    // Each change starts from a fresh good record, so only one field is wrong at a time. The open
    // returns null and leaves the reason in the record's error field.
    FltFileInfo bad = CalsInfo(dir.File("bad.cal"), 16, 2);
    change(bad);
    EXPECT_EQ(FltOpenFile(&bad), nullptr);
    EXPECT_EQ(bad.error, FLT_ERR_PARAM);
  }
  // The refusals come before anything is created under the target name.
  EXPECT_FALSE(std::filesystem::exists(dir.File("bad.cal")));
}

// Peers refuse a density of 0: a record without a resolution is written at the default 400 dpi.
TEST(CalsTest, NoResolutionWritesTheDefaultDensity) {
  ScratchDir dir;
  FltFileInfo w = CalsInfo(dir.File("d.cal"), 16, 2);
  w.dpi = 0;
  ASSERT_EQ(WriteRows(w, Bytes(4, 0x81)), 0);
  EXPECT_EQ(Record(ReadAll(w.path), 9), "rdensty: 0400");
}

TEST(CalsTest, AnAbandonedWriteLeavesTheOldFile) {
  ScratchDir dir;
  const Bytes old(5000, 'o');
  WriteAll(dir.File("o.cal"), old);
  // Opens for writing over an existing file, takes all 4 rows, then closes with 0 instead of 1,
  // which drops them.
  FltFileInfo w = CalsInfo(dir.File("o.cal"), 64, 4);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  Bytes rows(32, 0xA5);
  unsigned done = 0;
  EXPECT_EQ(FltWriteFile(h, rows.data(), 4, &done), 0);
  EXPECT_EQ(FltCloseFile(h, 0), 0);
  EXPECT_EQ(ReadAll(dir.File("o.cal")), old);
  // The old file is the only entry left, so no temporary file stays behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(CalsTest, HeaderRecordsAreFoundByKeyword) {
  ScratchDir dir;
  // One good stream of 40 by 3 pixels, 5 bytes a row, serves all the cases; only the header
  // differs.
  Bytes rows = LineArt(40, 3);
  G4Encoder enc(40);
  VectorSink data;
  for (int y = 0; y < 3; ++y) enc.EncodeRow(&rows[y * 5], data);
  enc.End(data, false);
  // The good cases show that records may stand in any place, even after a blank one, that
  // "rdensity" is read as well as "rdensty", that numbers need no leading zeros, and that a
  // missing density gives 0 dpi. Type 2 has an error code of its own. Other types, a missing rtype
  // or rpelcnt, a zero width, negative sizes and an upper-case keyword are header errors.
  struct Case {
    std::vector<std::string> records;
    int code;
    int dpi;
  } cases[] = {
      {{"", "rpelcnt: 000040,000003", "rdensty: 0300", "rtype: 1"}, 0, 300},
      {{"srcdocid: NONE", "rtype: 1", "rdensity: 0200", "rpelcnt: 40,3"}, 0, 200},
      {{"rtype: 1", "rpelcnt: 000040,000003"}, 0, 0},
      {{"rtype: 2", "rpelcnt: 000040,000003"}, FLT_ERR_CALS2, 0},
      {{"rtype: 3", "rpelcnt: 000040,000003"}, FLT_ERR_HEADER, 0},
      {{"rpelcnt: 000040,000003"}, FLT_ERR_HEADER, 0},
      {{"rtype: 1"}, FLT_ERR_HEADER, 0},
      {{"rtype: 1", "rpelcnt: 000000,000003"}, FLT_ERR_HEADER, 0},
      {{"rtype: 1", "rpelcnt: -0000040,000003"}, FLT_ERR_HEADER, 0},
      {{"rtype: 1", "rpelcnt: 000040,-0000003"}, FLT_ERR_HEADER, 0},
      {{"RTYPE: 1", "rpelcnt: 000040,000003"}, FLT_ERR_HEADER, 0},
  };
  for (const auto& c : cases) {
    Bytes file = Header(c.records);
    file.insert(file.end(), data.bytes.begin(), data.bytes.end());
    WriteAll(dir.File("h.cal"), file);
    FltFileInfo info = MakeInfo(dir.File("h.cal"), FLT_TYPE_CALS);
    EXPECT_EQ(FltGetFileInfo(&info), c.code) << testing::PrintToString(c.records);
    if (c.code != 0) continue;
    EXPECT_EQ(info.dpi, c.dpi);
    EXPECT_EQ(ReadRows(&info), rows);
  }
  // One byte less than a whole header is a read error, not a header error.
  WriteAll(dir.File("short.cal"), Bytes(2047, ' '));
  FltFileInfo info = MakeInfo(dir.File("short.cal"), FLT_TYPE_CALS);
  EXPECT_EQ(FltGetFileInfo(&info), FLT_ERR_READ);
}

TEST(CalsTest, DamagedDataIsReportedOnRead) {
  ScratchDir dir;
  Bytes rows = LineArt(300, 50);
  FltFileInfo w = CalsInfo(dir.File("d.cal"), 300, 50);
  ASSERT_EQ(WriteRows(w, rows), 0);
  Bytes file = ReadAll(w.path);
  // Keeps the header and half of the coded data. The header still promises 50 rows, so the open
  // succeeds and the damage shows only when rows are decoded.
  file.resize(2048 + (file.size() - 2048) / 2);
  WriteAll(w.path, file);
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_CALS);
  FLTHANDLE h = FltOpenFile(&r);
  ASSERT_NE(h, nullptr);
  Bytes back(rows.size());
  unsigned done = 0;
  EXPECT_EQ(FltReadFile(h, back.data(), 50, &done), FLT_ERR_READ);
  EXPECT_EQ(done, 0u) << "one group of rows, not completed";
  // The failed read does not make the close fail, and the handle still has to be closed.
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

TEST(CalsTest, ExchangedWithImageMagick) {
  ScratchDir dir;
  // 333 pixels take 42 bytes with 3 padding bits, so the exchange also covers a row that ends
  // inside a byte.
  const uint32_t width = 333, height = 77;
  Bytes rows = LineArt(width, height);
  FltFileInfo w = CalsInfo(dir.File("ours.cal"), width, height);
  ASSERT_EQ(WriteRows(w, rows), 0);
  std::string pbm;
  ASSERT_TRUE(RunTool({"convert", "CALS:" + std::string(w.path), "pbm:-"}, &pbm));
  RgbImage theirs;
  ASSERT_TRUE(ParsePnm(pbm, &theirs));
  FltFileInfo geometry = w;
  geometry.bitCount = 1;
  // Compares as RGB, so that both pictures are in one form and a swap of black and white would
  // show.
  EXPECT_EQ(theirs.rgb, RowsToRgb(geometry, rows).rgb);

  // The other direction: ImageMagick writes the CALS file from the same rows, and the filter must
  // find its size and return them bit for bit.
  const std::string in = MakePbm(width, height, rows);
  WriteAll(dir.File("in.pbm"), Bytes(in.begin(), in.end()));
  ASSERT_TRUE(RunTool({"convert", dir.File("in.pbm"), "CALS:" + dir.File("theirs.cal")}));
  FltFileInfo r = MakeInfo(dir.File("theirs.cal"), FLT_TYPE_CALS);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.width, width);
  EXPECT_EQ(r.height, height);
  EXPECT_EQ(ReadRows(&r), rows);
}

TEST(BufferedReaderTest, BytesAcrossRefillsAndTheEnd) {
  ScratchDir dir;
  WriteAll(dir.File("empty"), {});
  File empty;
  ASSERT_TRUE(empty.OpenRead(dir.File("empty").c_str()));
  BufferedReader none(&empty, 16);
  uint8_t b = 0;
  // With an empty file the first fill brings nothing, and the first read must already report the
  // end.
  EXPECT_FALSE(none.ReadByte(&b));

  Bytes data(100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  WriteAll(dir.File("data"), data);
  File f;
  ASSERT_TRUE(f.OpenRead(dir.File("data").c_str()));
  // A 7-byte buffer over 100 bytes needs 14 full fills and a last one of 2 bytes, so both the
  // refills and a short final block are met.
  BufferedReader in(&f, 7);
  EXPECT_TRUE(in.ReadByte(nullptr));  // skipped
  // Starts at 1 because the call with a null pointer has consumed byte 0.
  for (int i = 1; i < 100; ++i) {
    ASSERT_TRUE(in.ReadByte(&b));
    EXPECT_EQ(b, i);
  }
  EXPECT_FALSE(in.ReadByte(&b));
}

}  // namespace
}  // namespace flt::test

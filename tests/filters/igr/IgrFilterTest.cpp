// The Intergraph raster filter: header checks, the four stored forms, run-length rows as this writer
// and other writers end them, line headers, and Group 4 pages committed early.

#include <cstring>

#include <gtest/gtest.h>

#include "filters/ccitt/BitReversal.h"
#include "filters/ccitt/G4Encoder.h"
#include "filters/include/imgfilter.h"
#include "platform/core/ByteOrder.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {
namespace {

// Builds a header of 1024 bytes, or of 512 when `words` is below 510. The word count leaves out
// the first two words, so 510 stands for (510 + 2) * 2 = 1024 bytes and 254 for 512. The defaults
// make a header the filter accepts, so each case in the Headers test spoils or varies one field.
Bytes IgrHeader(uint16_t dataType, uint32_t width, uint32_t height, uint8_t variant = 0, uint16_t headerType = 0x0908,
                uint16_t application = 3, int16_t resolution = -200, uint16_t words = 510) {
  Bytes h(words >= 510 ? 1024 : 512, 0);
  plat::WriteLE16(&h[0], headerType);
  plat::WriteLE16(&h[2], words);
  plat::WriteLE16(&h[4], dataType);
  plat::WriteLE16(&h[6], application);
  plat::WriteLE32(&h[184], width);
  plat::WriteLE32(&h[188], height);
  // A negative value is dots per inch: -200 goes in as 0xFF38 and the filter must report 200.
  plat::WriteLE16(&h[192], static_cast<uint16_t>(resolution));
  h[195] = variant;
  return h;
}

// Appends each value as 16 bits, low byte first, so 0x3412 becomes the bytes 0x12, 0x34. The file
// is taken by value, which leaves the caller's header as it was.
Bytes Words(Bytes file, std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) file.insert(file.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
  return file;
}

// The record handed to the writer. The 300 dpi set here is what StoredForms expects to find as
// -300 in the header.
FltFileInfo IgrInfo(const std::string& path, int type, uint32_t width, uint32_t height) {
  FltFileInfo info = MakeInfo(path, type, FLT_WRITE);
  info.width = width;
  info.height = height;
  info.bitCount = 1;
  info.dpi = 300;
  return info;
}

// A 1024-byte header that ends inside its second block.
Bytes ShortLongHeader() {
  Bytes h = IgrHeader(1, 9, 1);
  // The word count still promises 1024 bytes, so the filter must report a short read. The Headers
  // test also knows this case by its size of 600.
  h.resize(600);
  return h;
}

// Each file is opened as plain FLT_TYPE_IGR; the filter has to work out the stored form from the
// data type, and for type 9 from the variant byte as well, and put it in the record.
TEST(IgrTest, Headers) {
  ScratchDir dir;
  const std::string path = dir.File("h.igr");
  const Bytes row = {0, 0};
  // `type` counts only where `error` is 0. The 300 bytes of 8 would also fail the header type
  // check, as 0x0808 does in a whole header, so FLT_ERR_READ there shows that the length is tested
  // first.
  struct Case {
    Bytes header;
    int error, type;
  } cases[] = {
      {IgrHeader(1, 9, 1), 0, FLT_TYPE_IGR},
      {IgrHeader(24, 9, 1), 0, FLT_TYPE_IGR_G4},
      {IgrHeader(9, 9, 1, 0), 0, FLT_TYPE_IGR_RLE},
      {IgrHeader(9, 9, 1, 1), 0, FLT_TYPE_IGR_RLE2},
      {IgrHeader(1, 9, 1, 0, 0x0948), FLT_ERR_IGR_FLAGS, 0},
      {IgrHeader(1, 9, 1, 0, 0x0808), FLT_ERR_HEADER, 0},
      {IgrHeader(2, 9, 1), FLT_ERR_IGR_GREY, 0},
      {IgrHeader(29, 9, 1), FLT_ERR_IGR_GREY, 0},
      {IgrHeader(8, 9, 1), FLT_ERR_UNSUPPORTED, 0},
      {IgrHeader(26, 9, 1), FLT_ERR_UNSUPPORTED, 0},
      {IgrHeader(27, 9, 1), FLT_ERR_IGR_COLOR, 0},
      {IgrHeader(68, 9, 1), FLT_ERR_IGR_COLOR, 0},
      {IgrHeader(31, 9, 1), FLT_ERR_IGR_JPEG, 0},
      {IgrHeader(33, 9, 1), FLT_ERR_HEADER, 0},
      {IgrHeader(1, 9, 1, 0, 0x0908, 0), FLT_ERR_UNSUPPORTED, 0},
      {IgrHeader(1, 9, 1, 0, 0x0908, 10), FLT_ERR_HEADER, 0},
      {IgrHeader(1, 0, 1), FLT_ERR_HEADER, 0},
      {IgrHeader(1, 9, 0), FLT_ERR_HEADER, 0},
      {IgrHeader(9, 0xFFFFFFF8u, 1), FLT_ERR_HEADER, 0},  // a stride past 32 bits
      {Bytes(300, 8), FLT_ERR_READ, 0},
      {ShortLongHeader(), FLT_ERR_READ, 0},
  };
  for (const Case& c : cases) {
    // One zero word is a whole row of 9 pixels in the plain form. The 600-byte header is written
    // bare, since it has to end inside its second block.
    WriteAll(path, c.header.size() == 600 ? c.header : Words(c.header, {0}));
    FltFileInfo r = MakeInfo(path, FLT_TYPE_IGR);
    EXPECT_EQ(FltGetFileInfo(&r), c.error) << c.type;
    if (c.error) continue;
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.dpi, 200);
    EXPECT_EQ(r.width, 9u);
    EXPECT_EQ(r.pageCount, 1);
  }
  // A header of 512 bytes: the data follow at once.
  WriteAll(path, Words(IgrHeader(1, 16, 1, 0, 0x0908, 3, -400, 254), {0x3412}));
  FltFileInfo r = MakeInfo(path, FLT_TYPE_IGR);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.dpi, 400);
  // The word was stored as 0x12, 0x34 at offset 512 and comes back with its bytes exchanged. A
  // reader that skipped 1024 bytes would find nothing in this 514-byte file.
  EXPECT_EQ(ReadRows(&r), (Bytes{0x34, 0x12}));
}

TEST(IgrTest, StoredForms) {
  ScratchDir dir;
  // Runs alternate from white, in pixels. For width 10 the row 0x3F 0xC0 is 2 white and 8 black,
  // then 16 - 10 = 6 to fill the last word. A row ending in white has the filling added to its
  // last run: 1 black leaves 9 + 6 = 15. In the RLE2 case 0x5900 is followed by the number of
  // words after it (5), the row number from 1, a 0 and the runs 4, 4, 0.
  struct Case {
    int type;
    uint32_t width;
    Bytes row;
    Bytes stored;
  } cases[] = {
      {FLT_TYPE_IGR, 9, {0xA5, 0x80}, {0x80, 0xA5}},  // one 16-bit word, bytes exchanged
      {FLT_TYPE_IGR, 17, {1, 2, 3}, {2, 1, 0, 3}},
      {FLT_TYPE_IGR_RLE, 16, {0xFF, 0xFF}, Words({}, {0, 16, 0})},
      {FLT_TYPE_IGR_RLE, 16, {0x00, 0x00}, Words({}, {16})},
      {FLT_TYPE_IGR_RLE, 10, {0x3F, 0xC0}, Words({}, {2, 8, 6})},  // black to the width, then the white rest
      {FLT_TYPE_IGR_RLE, 10, {0x80, 0x00}, Words({}, {0, 1, 15})},
      {FLT_TYPE_IGR_RLE2, 8, {0x0F}, Words({}, {0x5900, 5, 1, 0, 4, 4, 0})},
  };
  for (const Case& c : cases) {
    FltFileInfo w = IgrInfo(dir.File("s.igr"), c.type, c.width, 1);
    ASSERT_EQ(WriteRows(w, c.row), 0);
    const Bytes file = ReadAll(w.path);
    ASSERT_GE(file.size(), 1024u);
    // Compared to the end of the file, so stray bytes after the row fail too.
    EXPECT_EQ(Bytes(file.begin() + 1024, file.end()), c.stored) << c.type << " " << c.width;
    EXPECT_EQ(plat::ReadLE16(&file[0]), 0x0908);
    EXPECT_EQ(plat::ReadLE16(&file[2]), 510);
    EXPECT_EQ(plat::ReadLE16(&file[6]), 3);
    EXPECT_EQ(static_cast<int16_t>(plat::ReadLE16(&file[192])), -300);
    EXPECT_EQ(file[194], 4);
    // Both run-length forms share one data type, and only this byte tells them apart on reading.
    EXPECT_EQ(file[195], c.type == FLT_TYPE_IGR_RLE2 ? 1 : 0);
    EXPECT_EQ(file[511], 2);
    EXPECT_EQ(Bytes(file.begin() + 512, file.begin() + 1024), Bytes(512, 0));
    // Asked for as FLT_TYPE_IGR, so the exact form must come from the header just written.
    FltFileInfo r = MakeInfo(w.path, FLT_TYPE_IGR);
    ASSERT_EQ(FltGetFileInfo(&r), 0);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(ReadRows(&r), c.row) << c.type << " " << c.width;
  }
}

TEST(IgrTest, RoundTrips) {
  ScratchDir dir;
  // The widths cover a single pixel, a row ending inside a word, one that fills its word exactly
  // and one of several words with a ragged end.
  for (int type : {FLT_TYPE_IGR, FLT_TYPE_IGR_G4, FLT_TYPE_IGR_RLE, FLT_TYPE_IGR_RLE2})
    for (uint32_t width : {1u, 10u, 16u, 203u}) {
      const Bytes rows = PatternRows(width, 21, 1);
      FltFileInfo w = IgrInfo(dir.File("r.igr"), type, width, 21);
      ASSERT_EQ(WriteRows(w, rows), 0);
      FltFileInfo r = MakeInfo(w.path, FLT_TYPE_IGR);
      ASSERT_EQ(FltGetFileInfo(&r), 0);
      EXPECT_EQ(r.type, type);
      EXPECT_EQ(r.height, 21u);
      EXPECT_EQ(ReadRows(&r), rows) << type << " " << width;
    }
  // Runs longer than a 16-bit word.
  const uint32_t width = 140000;
  // Three rows of 17500 bytes: all white, all black, and white but for the last pixel. A run of
  // 140000 is more than twice 65535, so it needs at least three words.
  Bytes rows((width + 7) / 8 * 3, 0);
  std::memset(&rows[(width + 7) / 8], 0xFF, (width + 7) / 8);
  rows.back() = 1;
  for (int type : {FLT_TYPE_IGR_RLE, FLT_TYPE_IGR_RLE2}) {
    FltFileInfo w = IgrInfo(dir.File("long.igr"), type, width, 3);
    ASSERT_EQ(WriteRows(w, rows), 0);
    FltFileInfo r = MakeInfo(w.path, FLT_TYPE_IGR);
    EXPECT_EQ(ReadRows(&r), rows) << type;
  }
}

TEST(IgrTest, RunLengthRowsOfOtherWriters) {
  ScratchDir dir;
  const std::string path = dir.File("o.igr");
  // In the second case the black run of 20 after 3 white is cut at the width, leaving 7 black
  // pixels: 0x1F 0xC0. In the third the closing word may be 0 or 16 - 10 = 6, and 5 is neither.
  // {2, 3} ends after 5 of 10 pixels, which is a read error and not a data error.
  struct Case {
    Bytes file;
    int error;
    Bytes rows;
  } cases[] = {
      {Words(IgrHeader(9, 10, 2), {2, 8, 0, 10}), 0, {0x3F, 0xC0, 0, 0}},  // black to the width, then 0
      {Words(IgrHeader(9, 10, 1), {3, 20, 0}), 0, {0x1F, 0xC0}},            // a black run past the width
      {Words(IgrHeader(9, 10, 1), {2, 8, 5}), FLT_ERR_DATA, {}},            // neither 0 nor the rest of the row
      {Words(IgrHeader(9, 10, 1), {2, 0, 8}), FLT_ERR_DATA, {}},            // a black run of 0
      {Words(IgrHeader(9, 10, 1), {2, 3}), FLT_ERR_READ, {}},
      {Words(IgrHeader(9, 8, 1, 1), {0x5900, 3, 1, 0, 8}), 0, {0}},
      {Words(IgrHeader(9, 8, 1, 1), {0x5800, 3, 1, 0, 8}), FLT_ERR_DATA, {}},
      {Words(IgrHeader(9, 8, 1, 1), {0x5900, 3, 2, 0, 8}), FLT_ERR_DATA, {}},  // the wrong row number
      {Words(IgrHeader(9, 8, 1, 1), {0x5900, 4, 1, 0, 8}), FLT_ERR_DATA, {}},  // the wrong word count
  };
  for (const Case& c : cases) {
    WriteAll(path, c.file);
    FltFileInfo r = MakeInfo(path, FLT_TYPE_IGR);
    FLTHANDLE h = FltOpenFile(&r);
    // Opening succeeds for the damaged files too, since only the rows are wrong; the error has to
    // come from FltReadFile.
    ASSERT_NE(h, nullptr);
    Bytes rows((r.width + 7) / 8 * r.height);
    unsigned done = 0;
    EXPECT_EQ(FltReadFile(h, rows.data(), r.height, &done), c.error);
    if (!c.error) {
      EXPECT_EQ(rows, c.rows);
    }
    // Closing must succeed even after a failed read.
    EXPECT_EQ(FltCloseFile(h, 1), 0);
  }
}

// The record promises 100 rows but only 10 are written before the file is committed, so the height
// in the header has to be corrected to 10.
TEST(IgrTest, GroupFourCommittedEarly) {
  ScratchDir dir;
  const uint32_t width = 300;
  const Bytes rows = PatternRows(width, 10, 1);
  FltFileInfo w = IgrInfo(dir.File("g.igr"), FLT_TYPE_IGR_G4, width, 100);
  ASSERT_EQ(WritePartial(w, rows, 10), 0);
  const Bytes file = ReadAll(w.path);
  EXPECT_EQ(plat::ReadLE32(&file[188]), 10u);
  EXPECT_EQ(plat::ReadLE16(&file[4]), 24);
  // One T.6 stream with an end-of-facsimile block, every byte reversed.
  G4Encoder enc(width);
  VectorSink sink;
  // 38 is the row size in bytes, (300 + 7) / 8.
  for (uint32_t y = 0; y < 10; ++y) enc.EncodeRow(&rows[y * 38], sink);
  enc.End(sink, false);
  // Checked before the loop, which indexes the file by the encoder's length, and it shows that
  // nothing follows the stream.
  ASSERT_EQ(file.size(), 1024 + sink.bytes.size());
  for (size_t i = 0; i < sink.bytes.size(); ++i) ASSERT_EQ(file[1024 + i], kBitReversed[sink.bytes[i]]) << i;
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_IGR);
  EXPECT_EQ(ReadRows(&r), rows);
}

TEST(IgrTest, WriterRefusals) {
  ScratchDir dir;
  FltFileInfo w = IgrInfo(dir.File("w.igr"), FLT_TYPE_IGR, 8, 1);
  w.bitCount = 8;
  EXPECT_EQ(FltOpenFile(&w), nullptr);
  EXPECT_EQ(w.error, FLT_ERR_PARAM);
  w = IgrInfo(dir.File("w.igr"), FLT_TYPE_IGR_RLE, 0, 1);
  EXPECT_EQ(FltOpenFile(&w), nullptr);
  EXPECT_EQ(w.error, FLT_ERR_PARAM);
  // Both refused opens used this name, and neither may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(w.path));
  // Rows after the last and abandoning.
  w = IgrInfo(dir.File("w.igr"), FLT_TYPE_IGR_G4, 8, 1);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  const Bytes rows = {0x18, 0x18};
  unsigned done = 0;
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), 0);
  // The record has a height of 1, so the second row is one too many.
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_WRITE);
  // Closing with 0 abandons the file: the call succeeds and the file is removed, although a whole
  // row was written.
  EXPECT_EQ(FltCloseFile(h, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(w.path));
}

}  // namespace
}  // namespace flt::test

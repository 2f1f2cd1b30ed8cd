// The TIFF writer through the dispatcher: the layout of pages and directories as libtiff's tools
// show it, pixels as ImageMagick reads them, page chains, early commits and refused records.

#include <cstring>

#include <gtest/gtest.h>

#include "filters/ccitt/G4Encoder.h"
#include "filters/include/imgfilter.h"
#include "tests/filters/FilterTestUtil.h"
#include "tests/filters/MiniTiff.h"
#include "tests/filters/TiffTestUtil.h"

namespace flt::test {
namespace {

// Pins the exact byte layout of the plainest page. The numbers depend on each other, so a new tag
// or a longer value area moves the strip offset and the file size together.
TEST(TiffWriteTest, SinglePageBilevelLayout) {
  ScratchDir dir;
  FltFileInfo w = TiffWriteInfo(dir.File("a.tif"), FLT_TYPE_TIFF_LSB, 200, 100, 1);
  Bytes rows = TestRows(200, 100, 1);
  ASSERT_EQ(WriteRows(w, rows), 0);
  auto dirs = TiffDump(w.path);
  ASSERT_EQ(dirs.size(), 1u);
  const DumpedIfd& d = dirs[0];
  EXPECT_EQ(d.offset, 8u);
  EXPECT_EQ(d.next, 0u);
  // Nineteen entries make a directory of 2 + 19 * 12 + 4 = 234 bytes, from 8 to 242. With the
  // strip at 354, 112 bytes remain between them for values too long for an entry.
  EXPECT_EQ(d.tags.size(), 19u);
  EXPECT_EQ(d.Values(254), "0");
  EXPECT_EQ(d.Values(255), "1");
  EXPECT_EQ(d.Values(256), "200");
  EXPECT_EQ(d.Values(257), "100");
  EXPECT_EQ(d.Values(259), "1");
  // Photometric 0 means that zero is white, which follows from whiteIsZero = 1 in the write
  // record.
  EXPECT_EQ(d.Values(262), "0");
  EXPECT_EQ(d.Values(273), "354");
  EXPECT_EQ(d.Values(278), "100");
  // One strip holds the whole page: 200 pixels are 25 bytes a row, times 100 rows.
  EXPECT_EQ(d.Values(279), "2500");
  EXPECT_EQ(d.Values(282), "300");
  EXPECT_EQ(d.Values(296), "2");
  EXPECT_NE(d.tags.at(271).find("Maker"), std::string::npos);
  EXPECT_NE(d.tags.at(305).find("Scan 1.0"), std::string::npos);
  // Each text counted with its one terminating zero, so peers find no zero inside it; a short one
  // lies in its entry. The room after the directory stays as it is: the strip does not move.
  EXPECT_NE(d.tags.at(271).find(" 6<"), std::string::npos) << d.tags.at(271);
  EXPECT_NE(d.tags.at(272).find(" 3<M1"), std::string::npos) << d.tags.at(272);
  EXPECT_NE(d.tags.at(305).find(" 9<"), std::string::npos) << d.tags.at(305);
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_TIFF_LSB);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_STREQ(r.model, "M1");
  EXPECT_STREQ(r.maker, "Maker");
  // The strip is the last thing in the file, so nothing may be appended behind it on a single-page
  // file.
  EXPECT_EQ(ReadAll(w.path).size(), 354u + 2500u);
  std::string info;
  ASSERT_TRUE(RunTool({"tiffinfo", w.path}, &info));
  EXPECT_NE(info.find("Image Width: 200 Image Length: 100"), std::string::npos) << info;
}

// One combination of file type, depth and palette, with the directory values it must lead to.
// kGrey keeps the ramp that TiffWriteInfo sets up; the other two replace it.
struct Case {
  int type;
  int bitCount;
  enum { kGrey, kReversedGrey, kColours } palette;
  int compression;   // as tiffdump shows it
  int photometric;
  uint64_t reserved;  // where the strip starts
};

class TiffWriteCodes : public testing::TestWithParam<Case> {};

// Checks one file in three ways: its directory, its pixels in ImageMagick, and its pixels and
// record read back through the filter. Both decoders are held against the colours of the rows that
// were written, and exactly, since none of these compressions loses data.
TEST_P(TiffWriteCodes, PixelsAsLibtiffReadsThemAndAsWeReadThemBack) {
  const Case c = GetParam();
  ScratchDir dir;
  // Neither size is a multiple of 8, so a bilevel row ends in a partly used byte: 123 pixels fill
  // 16 bytes and leave 5 bits over.
  const uint32_t width = 123, height = 77;
  FltFileInfo w = TiffWriteInfo(dir.File("a.tif"), c.type, width, height, c.bitCount);
  for (int i = 0; i < 256; ++i) {
    if (c.palette == Case::kReversedGrey) w.palette[i] = {uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
    // The green value wraps at 256, so index 37 gives 259 - 256 = 3. The three channels therefore
    // run differently, and a swap of channels would show.
    if (c.palette == Case::kColours) w.palette[i] = {uint8_t(i), uint8_t(i * 7), uint8_t(255 - i), 0};
  }
  Bytes rows = TestRows(width, height, c.bitCount, 3);
  ASSERT_EQ(WriteRows(w, rows), 0);

  auto dirs = TiffDump(w.path);
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0].Values(259), std::to_string(c.compression));
  EXPECT_EQ(dirs[0].Values(262), std::to_string(c.photometric));
  EXPECT_EQ(dirs[0].Values(273), std::to_string(c.reserved));
  // The colour map (tag 320) may appear only on palette pages. An 8-bit page with the plain grey
  // ramp is expected as photometric 1 and must not carry one.
  EXPECT_EQ(dirs[0].tags.count(320), c.photometric == 3 ? 1u : 0u);

  RgbImage theirs = MagickPixels(w.path);
  RgbImage ours = RowsToRgb(w, rows);
  EXPECT_EQ(theirs.width, width);
  EXPECT_EQ(theirs.height, height);
  EXPECT_TRUE(theirs.rgb == ours.rgb);

  // The record always asks for the plain little-endian type; reading replaces it with the type
  // found in the file, which is why r.type can be compared with c.type below.
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_TIFF_LSB);
  Bytes back = ReadRows(&r);
  EXPECT_EQ(r.type, c.type);
  EXPECT_EQ(r.bitCount, c.bitCount);
  EXPECT_EQ(r.dpi, 300);
  EXPECT_STREQ(r.maker, "Maker");
  EXPECT_STREQ(r.model, "M1");
  EXPECT_STREQ(r.software, "Scan 1.0");
  if (c.bitCount == 1) ClearPadding(back, width), ClearPadding(rows, width);
  // The rows are turned into colours with the palette that was read, not the one that was written,
  // so a damaged colour map fails here even when the indices are right.
  EXPECT_TRUE(RowsToRgb(r, back).rgb == ours.rgb);
}

// The strip offsets follow from what the directory has to hold. A palette page adds one 12-byte
// entry and 3 * 256 values of 2 bytes: 354 + 12 + 1536 = 1902. A 24-bit page adds three 16-bit
// depths that do not fit into an entry: 354 + 6 = 360. The byte order changes none of the offsets.
INSTANTIATE_TEST_SUITE_P(
    AllCompressions, TiffWriteCodes,
    testing::Values(Case{FLT_TYPE_TIFF_LSB, 1, Case::kGrey, 1, 0, 354}, Case{FLT_TYPE_TIFF_MSB, 1, Case::kGrey, 1, 0, 354},
                    Case{FLT_TYPE_TIFF_LSB, 8, Case::kGrey, 1, 1, 354},
                    Case{FLT_TYPE_TIFF_LSB, 8, Case::kReversedGrey, 1, 3, 1902},
                    Case{FLT_TYPE_TIFF_MSB, 8, Case::kColours, 1, 3, 1902},
                    Case{FLT_TYPE_TIFF_LSB, 24, Case::kGrey, 1, 2, 360}, Case{FLT_TYPE_TIFF_MSB, 24, Case::kGrey, 1, 2, 360},
                    Case{FLT_TYPE_TIFF_PACKBITS_LSB, 1, Case::kGrey, 32773, 0, 354},
                    Case{FLT_TYPE_TIFF_PACKBITS_MSB, 8, Case::kColours, 32773, 3, 1902},
                    Case{FLT_TYPE_TIFF_PACKBITS_LSB, 24, Case::kGrey, 32773, 2, 360},
                    Case{FLT_TYPE_TIFF_G4_LSB, 1, Case::kGrey, 4, 0, 366}, Case{FLT_TYPE_TIFF_G4_MSB, 1, Case::kGrey, 4, 0, 366},
                    Case{FLT_TYPE_TIFF_G3_LSB, 1, Case::kGrey, 3, 0, 366}, Case{FLT_TYPE_TIFF_G3_MSB, 1, Case::kGrey, 3, 0, 366},
                    Case{FLT_TYPE_TIFF_MH_LSB, 1, Case::kGrey, 2, 0, 354}, Case{FLT_TYPE_TIFF_MH_MSB, 1, Case::kGrey, 2, 0, 354}));

// Pages larger than the writer's output buffer, given a row and then hundreds of rows a call: the
// directories written after the strips still land where the chain says.
TEST(TiffWriteTest, PagesLargerThanTheOutputBuffer) {
  ScratchDir dir;
  const std::string path = dir.File("big.tif");
  struct Page {
    int type, bitCount;
    uint32_t width, height;
  } pages[] = {{FLT_TYPE_TIFF_MULTI_LSB, 24, 700, 700}, {FLT_TYPE_TIFF_MULTI_LSB, 8, 1201, 1000}};
  std::vector<Bytes> rows;
  FltFileInfo w = TiffWriteInfo(path, pages[0].type, pages[0].width, pages[0].height, pages[0].bitCount);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr) << w.error;
  for (int p = 0; p < 2; ++p) {
    // FltOpenFile has already taken the record of the first page, so FltNewPage is called only
    // from the second on.
    if (p > 0) {
      FltFileInfo next = TiffWriteInfo(path, pages[p].type, pages[p].width, pages[p].height, pages[p].bitCount);
      ASSERT_EQ(FltNewPage(h, &next), 0);
    }
    rows.push_back(TestRows(pages[p].width, pages[p].height, pages[p].bitCount, p + 5));
    const size_t stride = rows[p].size() / pages[p].height;
    for (uint32_t y = 0; y < pages[p].height;) {
      // The 700 rows go out as 1, 333, 333 and 33, the 1000 rows as 1 and three times 333. The
      // calls thus end at places unrelated to any buffer size.
      const uint32_t n = std::min(y == 0 ? 1u : 333u, pages[p].height - y);
      unsigned done = 0;
      ASSERT_EQ(FltWriteFile(h, rows[p].data() + y * stride, n, &done), 0);
      y += n;
    }
  }
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  // Guards the premise of the test: 2100 * 700 + 1201 * 1000 = 2671000 bytes of pixels, above the
  // 2097152 asked for here. Smaller pages could let the test pass without filling the buffer.
  ASSERT_GT(ReadAll(path).size(), 2u << 20);

  std::vector<FltFileInfo> infos;
  auto back = ReadAllPages(path, &infos);
  ASSERT_EQ(back.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    EXPECT_TRUE(back[p] == rows[p]) << "page " << p + 1;
    // ImageMagick counts pages from 0. The palette and depth for the expected colours come from
    // the record read for that page, as the two pages differ in both size and depth.
    EXPECT_TRUE(MagickPixels(path, p).rgb == RowsToRgb(infos[p], rows[p]).rgb) << "page " << p + 1;
  }
}

// Three pages of three compressions and depths in one big-endian file.
TEST(TiffWriteTest, MultiPageChainWithPageNumbers) {
  ScratchDir dir;
  const std::string path = dir.File("m.tif");
  struct Page {
    int type, bitCount;
    uint32_t width, height;
  } pages[] = {{FLT_TYPE_TIFF_G4_MULTI_MSB, 1, 301, 97},
               {FLT_TYPE_TIFF_PACKBITS_MULTI_MSB, 8, 55, 33},
               {FLT_TYPE_TIFF_MULTI_MSB, 24, 41, 19}};
  std::vector<Bytes> rows;
  FltFileInfo w = TiffWriteInfo(path, pages[0].type, pages[0].width, pages[0].height, 1);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr) << w.error;
  for (int p = 0; p < 3; ++p) {
    if (p > 0) {
      FltFileInfo next = TiffWriteInfo(path, pages[p].type, pages[p].width, pages[p].height, pages[p].bitCount);
      // Deliberately a wrong number for the second and third page: FltNewPage must ignore it and
      // store the real one, counted from 1.
      next.page = 1;
      ASSERT_EQ(FltNewPage(h, &next), 0);
      EXPECT_EQ(next.page, p + 1);
    }
    rows.push_back(TestRows(pages[p].width, pages[p].height, pages[p].bitCount, p + 1));
    unsigned done = 0;
    ASSERT_EQ(FltWriteFile(h, rows[p].data(), pages[p].height, &done), 0);
  }
  ASSERT_EQ(FltCloseFile(h, 1), 0);

  auto dirs = TiffDump(path);
  ASSERT_EQ(dirs.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(dirs[p].Values(254), "2");
    // The page number counts from 0 here, followed by the total. The first directory also has to
    // say 3, a total that is known only when the file is closed.
    EXPECT_EQ(dirs[p].Values(297), std::to_string(p) + " 3");
    EXPECT_EQ(dirs[p].tags.count(255), 0u);
    if (p > 0) {
      // Each IFD follows the strip before it, on an even offset, and the strip follows its values.
      EXPECT_EQ(dirs[p].offset % 2, 0u);
      EXPECT_EQ(dirs[p - 1].next, dirs[p].offset);
      const uint64_t reserved = p == 1 ? 354 : 360;
      // 354 and 360 are strip offsets for a directory at 8, so the 8 is taken off before adding
      // the real offset: the strip starts 346 bytes after the second directory and 352 after the
      // third.
      EXPECT_EQ(dirs[p].Values(273), std::to_string(dirs[p].offset + reserved - 8));
    }
  }
  EXPECT_EQ(dirs[2].next, 0u);
  const uint64_t lastEnd = std::stoull(dirs[2].Values(273)) + std::stoull(dirs[2].Values(279));
  // The chain ends where the next IFD would have gone: after the byte that keeps offsets even.
  EXPECT_EQ(ReadAll(path).size(), (lastEnd + 1) & ~uint64_t{1});

  std::vector<FltFileInfo> infos;
  auto back = ReadAllPages(path, &infos);
  ASSERT_EQ(back.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    // The type belongs to the page, not to the file: it changes with the compression from one page
    // to the next.
    EXPECT_EQ(infos[p].type, pages[p].type);
    EXPECT_EQ(infos[p].pageCount, 3);
    FltFileInfo shape = infos[p];
    // 301 pixels use 38 bytes and leave 3 bits that are not part of the image. They are left out
    // of the byte comparison, since a decoder need not reproduce them.
    if (pages[p].bitCount == 1) ClearPadding(back[p], pages[p].width), ClearPadding(rows[p], pages[p].width);
    EXPECT_TRUE(back[p] == rows[p]) << "page " << p + 1;
    EXPECT_TRUE(MagickPixels(path, p).rgb == RowsToRgb(shape, rows[p]).rgb) << "page " << p + 1;
  }
}

// A page declared with 100 rows is committed after 50 and then, as the ordinary case, after all
// 100. The directory must state the rows that were really written, or a reader would look for rows
// that are not there.
TEST(TiffWriteTest, EarlyCommitRecordsTheRowsWrittenAndOneEndOfData) {
  ScratchDir dir;
  const uint32_t width = 640, height = 100;
  Bytes rows = TestRows(width, height, 1);
  for (unsigned count : {50u, 100u}) {
    FltFileInfo w = TiffWriteInfo(dir.File("g4.tif"), FLT_TYPE_TIFF_G4_LSB, width, height, 1);
    ASSERT_EQ(WritePartial(w, rows, count), 0);
    auto dirs = TiffDump(w.path);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].Values(257), std::to_string(count));
    EXPECT_EQ(dirs[0].Values(278), std::to_string(count));
    G4Encoder enc(width);
    VectorSink sink;
    // Builds the expected strip by hand; a row is 640 / 8 = 80 bytes. Group 4 codes a row against
    // the one above it, so one encoder has to take all the rows in order from the top.
    for (unsigned y = 0; y < count; ++y) enc.EncodeRow(&rows[y * 80], sink);
    enc.End(sink, false);
    Bytes file = ReadAll(w.path);
    // Together with the comparison below, the exact size proves that the end of data was written
    // once: a second one would make the file longer than 366 plus the stream.
    ASSERT_EQ(file.size(), 366 + sink.bytes.size());
    EXPECT_TRUE(std::equal(sink.bytes.begin(), sink.bytes.end(), file.begin() + 366));
    EXPECT_EQ(dirs[0].Values(279), std::to_string(sink.bytes.size()));
    EXPECT_EQ(MagickPixels(w.path).height, count);
  }
}

// The page number moves on only when the current page has rows. Page 1 gets ten rows, so the first
// FltNewPage gives 2; nothing is written to that page, so the second call gives 2 again and reuses
// the place.
TEST(TiffWriteTest, AnEmptyPageAfterTheFirstDoesNotCount) {
  ScratchDir dir;
  const std::string path = dir.File("e.tif");
  FltFileInfo w = TiffWriteInfo(path, FLT_TYPE_TIFF_MULTI_LSB, 64, 10, 1);
  Bytes rows = TestRows(64, 10, 1);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  unsigned done = 0;
  ASSERT_EQ(FltWriteFile(h, rows.data(), 10, &done), 0);
  FltFileInfo next = w;
  ASSERT_EQ(FltNewPage(h, &next), 0);
  EXPECT_EQ(next.page, 2);
  ASSERT_EQ(FltNewPage(h, &next), 0);
  EXPECT_EQ(next.page, 2);
  ASSERT_EQ(FltWriteFile(h, rows.data(), 10, &done), 0);
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  auto dirs = TiffDump(path);
  ASSERT_EQ(dirs.size(), 2u);
  // The total must be 2 as well, so the empty page is missing from the count and not merely from
  // the chain.
  EXPECT_EQ(dirs[0].Values(297), "0 2");
  EXPECT_EQ(dirs[1].Values(297), "1 2");
  EXPECT_EQ(ReadAllPages(path).size(), 2u);
}

TEST(TiffWriteTest, RefusedRecordsAndCalls) {
  ScratchDir dir;
  const std::string path = dir.File("r.tif");
  struct Bad {
    int type, bitCount;
    uint32_t width, height;
    int code;
  } bad[] = {{FLT_TYPE_TIFF_LSB, 1, 0, 10, FLT_ERR_PARAM},
             {FLT_TYPE_TIFF_LSB, 1, 10, 0, FLT_ERR_PARAM},      {FLT_TYPE_TIFF_LSB, 4, 10, 10, FLT_ERR_UNSUPPORTED},
             {FLT_TYPE_TIFF_G4_LSB, 8, 10, 10, FLT_ERR_PARAM},  {FLT_TYPE_TIFF_MH_MSB, 24, 10, 10, FLT_ERR_PARAM}};
  for (const Bad& b : bad) {
    FltFileInfo w = TiffWriteInfo(path, b.type, b.width, b.height, b.bitCount);
    EXPECT_EQ(FltOpenFile(&w), nullptr);
    EXPECT_EQ(w.error, b.code) << "type " << b.type << " bits " << b.bitCount;
    // The record has to be checked before anything is created under the target name.
    EXPECT_FALSE(std::filesystem::exists(path));
  }

  FltFileInfo w = TiffWriteInfo(path, FLT_TYPE_TIFF_G4_MULTI_MSB, 16, 2, 1);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  // Two rows of 16 pixels, 2 bytes each, fill the declared height, so the single row offered next
  // is one too many.
  Bytes rows(4, 0xF0);
  unsigned done = 0;
  ASSERT_EQ(FltWriteFile(h, rows.data(), 2, &done), 0);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_WRITE);
  // Differs from the open file only in byte order. A TIFF states its byte order once, in the
  // header, so a later page cannot change it.
  FltFileInfo next = TiffWriteInfo(path, FLT_TYPE_TIFF_G4_MULTI_LSB, 16, 2, 1);
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_PARAM);
  EXPECT_EQ(next.error, FLT_ERR_PARAM);
  next = TiffWriteInfo(path, FLT_TYPE_TIFF_G4_MULTI_MSB, 16, 2, 1);
  // The byte order matches again and only the row direction differs from the first page, which is
  // refused too.
  next.flags |= FLT_BOTTOM_UP;
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_PARAM);
  EXPECT_EQ(FltReadFile(h, rows.data(), 1, &done), FLT_ERR_PARAM);
  // The refused calls left the page as it was.
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  EXPECT_EQ(TiffDump(path).size(), 1u);

  // A single-page file has no place for a second page.
  w = TiffWriteInfo(path, FLT_TYPE_TIFF_LSB, 16, 2, 1);
  h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  next = w;
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_PARAM);
  EXPECT_EQ(FltCloseFile(h, 0), 0);
}

// Closing with 0 drops the written data. The file that was there before must keep its bytes, so
// new data may not reach the target name before a commit.
TEST(TiffWriteTest, AbandonedWritesLeaveTheOldFile) {
  ScratchDir dir;
  const std::string path = dir.File("old.tif");
  WriteAll(path, Bytes{1, 2, 3});
  FltFileInfo w = TiffWriteInfo(path, FLT_TYPE_TIFF_MULTI_LSB, 8, 1, 1);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  uint8_t row = 0x81;
  unsigned done = 0;
  ASSERT_EQ(FltWriteFile(h, &row, 1, &done), 0);
  EXPECT_EQ(FltCloseFile(h, 0), 0);
  EXPECT_EQ(ReadAll(path), (Bytes{1, 2, 3}));
  // The old file is the only entry left in the directory, so the abandoned write leaves no working
  // file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
}  // namespace flt::test

namespace flt::test {
namespace {

// The component count is kept apart from the depth because an 8-bit page with a colour palette is
// stored as three components and reads back as 24 bits.
struct JpegCase {
  int type, bitCount;
  bool colourPalette;
  int components;
  uint64_t header;  // where the JPEG stream header starts
};

class TiffJpegPages : public testing::TestWithParam<JpegCase> {};

// Checks the offsets in the directory against the parts of the JPEG stream, then decodes that
// stream with djpeg and with the filter and compares the two results.
TEST_P(TiffJpegPages, LayoutOfTheDirectoryAndTheStreamAsDjpegDecodesIt) {
  const JpegCase c = GetParam();
  ScratchDir dir;
  const uint32_t width = 203, height = 57;
  FltFileInfo w = TiffWriteInfo(dir.File("j.tif"), c.type, width, height, c.bitCount);
  // An 8-bit page with a reversed grey ramp is still grey: the indices become their greys.
  for (int i = 0; i < 256; ++i)
    w.palette[i] = c.colourPalette ? FltRgbQuad{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0}
                                   : FltRgbQuad{uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
  const Bytes rows = TestRows(width, height, c.bitCount, 4);
  ASSERT_EQ(WriteRows(w, rows), 0);

  auto dirs = TiffDump(w.path);
  ASSERT_EQ(dirs.size(), 1u);
  const DumpedIfd& d = dirs[0];
  EXPECT_EQ(d.tags.size(), 27u);
  EXPECT_EQ(d.Values(259), "6");
  EXPECT_EQ(d.Values(262), c.components == 3 ? "2" : "1");
  EXPECT_EQ(d.Values(277), std::to_string(c.components));
  EXPECT_EQ(d.Values(513), std::to_string(c.header));
  // The strip starts at the scan header inside the stream header. That segment takes 8 + 2 *
  // components bytes, so 723 - 709 = 14 for colour and 428 - 418 = 10 for grey.
  const uint64_t headerSize = c.components == 3 ? 723 : 428, scan = c.components == 3 ? 709 : 418;
  EXPECT_EQ(d.Values(273), std::to_string(c.header + scan));
  // The strip length in tag 279 includes the scan header; taking it off leaves the coded data,
  // which both the stream length in tag 514 and the file size have to add to the full header.
  const uint64_t strip = std::stoull(d.Values(279)) - (headerSize - scan);
  EXPECT_EQ(d.Values(514), std::to_string(headerSize + strip));
  EXPECT_EQ(ReadAll(w.path).size(), c.header + headerSize + strip);
  if (c.components == 3) {
    // The second and third component share their tables, so the same offset is listed twice. With
    // the header at 396 the quantization tables lie at 521, 590 and 590: 69 apart, 64 bytes of
    // table and 5 of marker, length and number.
    EXPECT_EQ(d.Values(519), std::to_string(c.header + 125) + " " + std::to_string(c.header + 194) + " " +
                                 std::to_string(c.header + 194));
    EXPECT_EQ(d.Values(521), std::to_string(c.header + 329) + " " + std::to_string(c.header + 512) + " " +
                                 std::to_string(c.header + 512));
  } else {
    EXPECT_EQ(d.Values(520), std::to_string(c.header + 194));
  }

  RgbImage theirs = DjpegPixels(w.path, d);
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_TIFF_LSB);
  Bytes back = ReadRows(&r);
  EXPECT_EQ(r.type, c.type);
  EXPECT_EQ(r.bitCount, c.components == 3 ? 24 : 8);
  EXPECT_EQ(r.dpi, 300);
  EXPECT_STREQ(r.maker, "Maker");
  // Two decoders may round differently in the inverse transform and the colour conversion, so a
  // difference of 2 per sample is allowed.
  EXPECT_LE(MaxDifference(RowsToRgb(r, back), theirs), 2);
  // Lossy, but close to what was written (the colour-palette pattern changes too fast for chroma
  // sampled 2 x 2).
  if (c.colourPalette) return;
  const RgbImage source = RowsToRgb(w, rows), ours = RowsToRgb(r, back);
  double error = 0;
  for (size_t i = 0; i < source.rgb.size(); ++i) error += std::abs(source.rgb[i] - ours.rgb[i]);
  // The mean error over all samples is limited, not the largest one, because single samples at
  // sharp edges can be far off after lossy coding.
  EXPECT_LT(error / source.rgb.size(), 6.0);
}

// Three-component pages start their stream 42 bytes later than grey ones, as their lists of three
// depths and three table offsets are too long for the 4 bytes an entry offers.
INSTANTIATE_TEST_SUITE_P(GreyAndColour, TiffJpegPages,
                         testing::Values(JpegCase{FLT_TYPE_TIFF_JPEG_LSB, 8, false, 1, 354},
                                         JpegCase{FLT_TYPE_TIFF_JPEG_MSB, 8, true, 3, 396},
                                         JpegCase{FLT_TYPE_TIFF_JPEG_LSB, 24, false, 3, 396},
                                         JpegCase{FLT_TYPE_TIFF_JPEG_MSB, 24, false, 3, 396}));

TEST(TiffJpegTest, MultiPageAndRefusedRecords) {
  ScratchDir dir;
  const std::string path = dir.File("m.tif");
  FltFileInfo w = TiffWriteInfo(path, FLT_TYPE_TIFF_JPEG_MULTI_LSB, 100, 40, 24);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  const Bytes colour = TestRows(100, 40, 24), grey = TestRows(64, 33, 8);
  unsigned done = 0;
  ASSERT_EQ(FltWriteFile(h, colour.data(), 40, &done), 0);
  // The second page changes size and depth within one file, from colour to grey; the type has to
  // stay the same multi-page JPEG type.
  FltFileInfo next = TiffWriteInfo(path, FLT_TYPE_TIFF_JPEG_MULTI_LSB, 64, 33, 8);
  ASSERT_EQ(FltNewPage(h, &next), 0);
  ASSERT_EQ(FltWriteFile(h, grey.data(), 33, &done), 0);
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  std::vector<FltFileInfo> infos;
  auto pages = ReadAllPages(path, &infos);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(infos[0].bitCount, 24);
  EXPECT_EQ(infos[1].bitCount, 8);
  EXPECT_EQ(infos[1].type, FLT_TYPE_TIFF_JPEG_MULTI_LSB);
  auto dirs = TiffDump(path);
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_LE(MaxDifference(RowsToRgb(infos[1], pages[1]), DjpegPixels(path, dirs[1])), 2);

  // A record without jpegQuality writes quality 75; 0 is refused; JPEG frames hold 16-bit sizes.
  const Bytes rows = TestRows(64, 33, 8);
  FltFileInfo q75 = TiffWriteInfo(dir.File("a.tif"), FLT_TYPE_TIFF_JPEG_LSB, 64, 33, 8);
  ASSERT_EQ(WriteRows(q75, rows), 0);
  FltFileInfo shortRecord = TiffWriteInfo(dir.File("b.tif"), FLT_TYPE_TIFF_JPEG_LSB, 64, 33, 8);
  // The smaller size says that the record ends before jpegQuality, so the 0 stored there is not
  // looked at. The same 0 in a record of full size is refused further down.
  shortRecord.size = FLT_INFO_MIN_SIZE;
  shortRecord.jpegQuality = 0;
  ASSERT_EQ(WriteRows(shortRecord, rows), 0);
  // Equal bytes show that the default and the quality of the ordinary record give the same tables
  // and the same coded data.
  EXPECT_EQ(ReadAll(q75.path), ReadAll(shortRecord.path));
  FltFileInfo bad = TiffWriteInfo(dir.File("c.tif"), FLT_TYPE_TIFF_JPEG_LSB, 64, 33, 8);
  bad.jpegQuality = 0;
  EXPECT_EQ(FltOpenFile(&bad), nullptr);
  EXPECT_EQ(bad.error, FLT_ERR_PARAM);
  bad.jpegQuality = 101;
  EXPECT_EQ(FltOpenFile(&bad), nullptr);
  EXPECT_EQ(bad.error, FLT_ERR_PARAM);
  // 70000 is above 65535, the largest side a 16-bit field can hold. Width and height are tried
  // separately, and the error is a different one from that for a bad quality.
  bad = TiffWriteInfo(dir.File("c.tif"), FLT_TYPE_TIFF_JPEG_LSB, 70000, 33, 24);
  EXPECT_EQ(FltOpenFile(&bad), nullptr);
  EXPECT_EQ(bad.error, FLT_ERR_TOO_LARGE);
  bad = TiffWriteInfo(dir.File("c.tif"), FLT_TYPE_TIFF_JPEG_LSB, 33, 70000, 24);
  EXPECT_EQ(FltOpenFile(&bad), nullptr);
  EXPECT_EQ(bad.error, FLT_ERR_TOO_LARGE);
  EXPECT_FALSE(std::filesystem::exists(dir.File("c.tif")));
}

}  // namespace
}  // namespace flt::test

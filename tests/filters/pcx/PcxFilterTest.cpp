// The PCX and DCX filter: the run-length code's exact bytes, pages of every depth, DCX directories
// and per-page palettes, bad headers, and files exchanged with netpbm and ImageMagick.

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include <gtest/gtest.h>

#include "filters/pcx/PcxRuns.h"
#include "filters/include/imgfilter.h"
#include "platform/core/ByteOrder.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {
namespace {

// Palette entry i is blue 255 - i, green i ^ tint and red i, so all entries differ and the tint
// tells one page's palette from another's. With tint 40, entry 7 has green 47. The record also
// declares 0 as white, which decides how 1-bit rows are stored.
FltFileInfo PcxInfo(const std::string& path, int type, uint32_t width, uint32_t height, int bits, uint8_t tint = 0) {
  FltFileInfo info = MakeInfo(path, type, FLT_WRITE);
  info.width = width;
  info.height = height;
  info.bitCount = static_cast<uint16_t>(bits);
  info.dpi = 300;
  info.whiteIsZero = 1;
  for (int i = 0; i < 256; ++i) info.palette[i] = FltRgbQuad{uint8_t(255 - i), uint8_t(i ^ tint), uint8_t(i), 0};
  return info;
}

// A PCX page header with the fields the tests change.
Bytes PcxHeader(uint8_t version, uint8_t bits, uint8_t planes, uint16_t width, uint16_t height, uint16_t bytesPerLine,
                uint16_t paletteInfo = 1) {
  // The window's first column and row, at offsets 4 and 6, stay 0, so the last ones are width - 1
  // and height - 1; neither size may be 0 here. The two header colours at offset 16 stay equal,
  // both black, and a 1-bit page from this header is then read with stored 0 as black and 1 as
  // white.
  Bytes h(128, 0);
  h[0] = 10, h[1] = version, h[2] = 1, h[3] = bits;
  plat::WriteLE16(&h[8], width - 1u);
  plat::WriteLE16(&h[10], height - 1u);
  h[65] = planes;
  plat::WriteLE16(&h[66], bytesPerLine);
  plat::WriteLE16(&h[68], paletteInfo);
  return h;
}

// The first argument is taken by value, so the caller's header is left as it was and calls can be
// nested.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A run is a byte 0xC0 + count followed by the value, with a count of at most 63. A hundred 0x33
// bytes become 63 (0xFF) and 37 (0xE5). A lone byte below 0xC0 stands for itself, but one from
// 0xC0 up would look like a count, so it needs the prefix 0xC1. That is why the 64th byte costs
// one byte for 0x33 and two for 0xD0.
TEST(PcxTest, RunLengthCode) {
  struct Case {
    Bytes data, coded;
  } cases[] = {
      {Bytes(100, 0x33), {0xFF, 0x33, 0xE5, 0x33}},
      {{0xC5}, {0xC1, 0xC5}},
      {{0x41}, {0x41}},
      {Bytes(64, 0x33), {0xFF, 0x33, 0x33}},
      {Bytes(64, 0xD0), {0xFF, 0xD0, 0xC1, 0xD0}},
      {{1, 2, 2, 3}, {1, 0xC2, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> coded;
    PcxEncode(c.data.data(), c.data.size(), &coded);
    EXPECT_EQ(coded, c.coded);
  }
}

TEST(PcxTest, OneBitRowsAreStoredInverted) {
  ScratchDir dir;
  FltFileInfo w = PcxInfo(dir.File("a.pcx"), FLT_TYPE_PCX, 24, 1, 1);
  // The record has 0 as white while the file's palette has 1 as white, so FF 00 0F is stored as 00
  // FF F0. The last two bytes are above 0xBF and take a 0xC1 each, which makes five bytes after
  // the 128 of the header.
  ASSERT_EQ(WriteRows(w, {0xFF, 0x00, 0x0F}), 0);
  Bytes file = ReadAll(w.path);
  ASSERT_EQ(file.size(), 133u);
  EXPECT_EQ(Bytes(file.begin() + 128, file.end()), (Bytes{0x00, 0xC1, 0xFF, 0xC1, 0xF0}));
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{10, 5, 1, 1}));
  EXPECT_EQ(plat::ReadLE16(&file[12]), 300);
  // Header colour 0 is black and colour 1 is white, which gives the inverted bits their meaning.
  EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 22), (Bytes{0, 0, 0, 255, 255, 255}));

  // Bits after the width come as 0 whatever the file stores there.
  WriteAll(w.path, Concat(PcxHeader(5, 1, 1, 12, 1, 2), {0x0F, 0x00}));
  FltFileInfo p = MakeInfo(w.path, FLT_TYPE_PCX);
  ASSERT_EQ(FltGetFileInfo(&p), 0);
  // Inverted, 0F 00 becomes F0 FF. Twelve pixels end in the middle of the second byte, so its low
  // four bits are cleared and it reads F0.
  EXPECT_EQ(ReadRows(&p), (Bytes{0xF0, 0xF0}));

  // Data of all 0xFF bytes are a white page.
  WriteAll(w.path, Concat(PcxHeader(5, 1, 1, 16, 2, 2), {0xC2, 0xFF, 0xFF, 0xFF}));
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_PCX);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  // C2 FF fills the first row with two bytes. The next FF is a count of 63 for the value FF, of
  // which the second row takes its two bytes; inverted, all four are 0.
  EXPECT_EQ(ReadRows(&r), Bytes(4, 0));
}

// The parameters are bits per pixel and width.
class PcxRoundTrip : public ::testing::TestWithParam<std::tuple<int, uint32_t>> {};

TEST_P(PcxRoundTrip, RowsComeBack) {
  const auto [bits, width] = GetParam();
  ScratchDir dir;
  // Thirteen rows at each width: 1 and 9 leave a partly used last byte at 1 bit, and at 8 bits 130
  // is wider than two full runs of 63.
  const Bytes rows = PatternRows(width, 13, bits);
  FltFileInfo w = PcxInfo(dir.File("r.pcx"), FLT_TYPE_PCX, width, 13, bits);
  ASSERT_EQ(WriteRows(w, rows), 0);
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_PCX);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.type, FLT_TYPE_PCX);
  EXPECT_EQ(r.pageCount, 1);
  EXPECT_EQ(r.bitCount, bits);
  EXPECT_EQ(r.width, width);
  EXPECT_EQ(r.height, 13u);
  EXPECT_EQ(r.dpi, 300);
  EXPECT_EQ(ReadRows(&r), rows);
  // The palette is compared at 8 bits alone, the depth whose pixels are palette indices.
  if (bits == 8) {
    EXPECT_EQ(std::memcmp(r.palette, w.palette, sizeof r.palette), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, PcxRoundTrip,
                         ::testing::Combine(::testing::Values(1, 8, 24), ::testing::Values(1u, 9u, 130u)));

// Writes pages of the given depths and widths into one DCX file.
void WriteDcx(const std::string& path, const std::vector<std::pair<int, uint32_t>>& pages, std::vector<Bytes>* rows) {
  // The opening record describes the first page and each later page needs its own FltNewPage, so
  // the list must not be empty. Page p, counted from 0, gets tint p * 40. A failed ASSERT leaves
  // this helper but not the test that called it.
  FltFileInfo w = PcxInfo(path, FLT_TYPE_DCX, pages[0].second, 6, pages[0].first, 0);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  for (size_t p = 0; p < pages.size(); ++p) {
    const auto [bits, width] = pages[p];
    if (p > 0) {
      FltFileInfo next = PcxInfo(path, FLT_TYPE_DCX, width, 6, bits, static_cast<uint8_t>(p * 40));
      ASSERT_EQ(FltNewPage(h, &next), 0);
      EXPECT_EQ(next.page, static_cast<int>(p + 1));
    }
    // The last argument changes with the page, and the caller gets the rows in page order to
    // compare with what it reads.
    rows->push_back(PatternRows(width, 6, bits, static_cast<uint32_t>(p + 3)));
    unsigned done = 0;
    ASSERT_EQ(FltWriteFile(h, rows->back().data(), 6, &done), 0);
  }
  // Closing with 1 keeps the file; closing with 0 would drop it.
  ASSERT_EQ(FltCloseFile(h, 1), 0);
}

// Mixes depths and widths so that a page which inherited anything from the one before it would
// show. The palette pages are 1, 2 and 5, with 1-bit and 24-bit pages in between.
TEST(PcxTest, DcxPagesEachKeepTheirPalette) {
  ScratchDir dir;
  const std::string path = dir.File("d.dcx");
  const std::vector<std::pair<int, uint32_t>> pages = {{8, 20}, {8, 33}, {1, 50}, {24, 7}, {8, 3}};
  std::vector<Bytes> rows;
  WriteDcx(path, pages, &rows);
  const Bytes file = ReadAll(path);
  EXPECT_EQ(plat::ReadLE32(&file[0]), 0x3ADE68B1u);
  // The directory follows the 4-byte signature and has room for 1024 offsets of 4 bytes, so the
  // first page starts at 4 + 4096 = 4100. After the five offsets used here, the slot at byte 24 is
  // 0 and ends the list.
  EXPECT_EQ(plat::ReadLE32(&file[4]), 4100u);
  EXPECT_EQ(plat::ReadLE32(&file[4 + 4 * pages.size()]), 0u);

  // The record asks for PCX, but the type that comes back is taken from the file.
  FltFileInfo r = MakeInfo(path, FLT_TYPE_PCX);
  FLTHANDLE h = FltOpenFile(&r);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(r.type, FLT_TYPE_DCX);
  EXPECT_EQ(r.pageCount, static_cast<int>(pages.size()));
  EXPECT_EQ(r.page, 1);
  for (size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) {
      // On a handle opened for reading, FltNewPage moves to the next page and refills the record
      // with that page's size, depth and palette.
      ASSERT_EQ(FltNewPage(h, &r), 0);
    }
    EXPECT_EQ(r.page, static_cast<int>(p + 1));
    EXPECT_EQ(r.bitCount, pages[p].first);
    EXPECT_EQ(r.width, pages[p].second);
    Bytes back(rows[p].size());
    unsigned done = 0;
    EXPECT_EQ(FltReadFile(h, back.data(), 6, &done), 0);
    EXPECT_EQ(back, rows[p]) << "page " << p + 1;
    if (pages[p].first == 8) {
      // Entry 7 shows the page's tint: on page 5 it is 7 ^ 160 = 167.
      EXPECT_EQ(r.palette[7].green, 7 ^ (p * 40)) << "page " << p + 1;
    }
  }
  // Past the last page.
  EXPECT_EQ(FltNewPage(h, &r), FLT_ERR_PARAM);
  EXPECT_EQ(r.error, FLT_ERR_PARAM);
  unsigned done = 0;
  Bytes row(64);
  // The last page has already given its six rows and there is no page after it, so even a single
  // row is refused.
  EXPECT_EQ(FltReadFile(h, row.data(), 1, &done), FLT_ERR_READ);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

// A DCX file with a single page is reported as plain PCX, even when the record asks for DCX.
TEST(PcxTest, DcxOfOnePageReadsAsPcx) {
  ScratchDir dir;
  std::vector<Bytes> rows;
  WriteDcx(dir.File("one.dcx"), {{1, 40}}, &rows);
  FltFileInfo r = MakeInfo(dir.File("one.dcx"), FLT_TYPE_DCX);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.type, FLT_TYPE_PCX);
  EXPECT_EQ(r.pageCount, 1);
  EXPECT_EQ(ReadRows(&r), rows[0]);
}

TEST(PcxTest, TheDirectoryHoldsAThousandAndTwentyFourPages) {
  ScratchDir dir;
  FltFileInfo w = PcxInfo(dir.File("many.dcx"), FLT_TYPE_DCX, 8, 1, 1);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  unsigned done = 0;
  for (int page = 1; page <= 1024; ++page) {
    // A fresh copy for each page, because FltNewPage writes its results into the record.
    FltFileInfo next = w;
    if (page > 1) {
      ASSERT_EQ(FltNewPage(h, &next), 0);
    }
    // Each page is one row of eight pixels whose byte is the page number modulo 256, so page 257
    // holds 1 again.
    const uint8_t row = static_cast<uint8_t>(page);
    ASSERT_EQ(FltWriteFile(h, &row, 1, &done), 0);
  }
  // A page the directory cannot hold is refused, and the file stays whole.
  FltFileInfo next = w;
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_4GB);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_DCX);
  h = FltOpenFile(&r);
  ASSERT_NE(h, nullptr);
  // All 1024 slots are in use, so no zero offset ends the list and the reader has to stop at the
  // directory's size.
  EXPECT_EQ(r.pageCount, 1024);
  while (r.page < 1024) ASSERT_EQ(FltNewPage(h, &r), 0);
  uint8_t row = 0;
  EXPECT_EQ(FltReadFile(h, &row, 1, &done), 0);
  EXPECT_EQ(row, 0);  // page 1024 holds the byte 0
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

TEST(PcxTest, NewPageRules) {
  ScratchDir dir;
  FltFileInfo w = PcxInfo(dir.File("p.pcx"), FLT_TYPE_PCX, 8, 2, 1);
  FLTHANDLE h = FltOpenFile(&w);
  ASSERT_NE(h, nullptr);
  FltFileInfo next = w;
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_PARAM);  // a PCX file holds one page
  EXPECT_EQ(FltNewPage(h, nullptr), FLT_ERR_PARAM);
  // Closing with 0 abandons the file, so nothing may remain on disk after it.
  EXPECT_EQ(FltCloseFile(h, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(w.path));

  FltFileInfo d = PcxInfo(dir.File("p.dcx"), FLT_TYPE_DCX, 8, 2, 1);
  h = FltOpenFile(&d);
  ASSERT_NE(h, nullptr);
  next = d;
  // The page being added differs from the open one in its bottom-up flag alone, and that is enough
  // for a refusal.
  next.flags |= FLT_BOTTOM_UP;
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_PARAM);
  next = d;
  // The page header stores its window in 16-bit fields, which cannot hold 70000. The code is both
  // returned and left in the record.
  next.width = 70000;
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_SIZE_PCX);
  EXPECT_EQ(next.error, FLT_ERR_SIZE_PCX);
  // A refused record leaves the page open.
  unsigned done = 0;
  // Two rows of eight pixels, one byte each, written to the first page after both refusals.
  const Bytes rows = {0x81, 0x42};
  EXPECT_EQ(FltWriteFile(h, rows.data(), 2, &done), 0);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  FltFileInfo r = MakeInfo(d.path, FLT_TYPE_DCX);
  EXPECT_EQ(ReadRows(&r), rows);
}

// Headers that make sense but describe a kind of page the filter does not read give
// FLT_ERR_UNSUPPORTED, while contradictory ones give FLT_ERR_HEADER. For instance, 17 pixels at 1
// bit need 3 bytes and the header says 2. The 8-bit case with data fails because 64 bytes cannot
// contain the 769-byte palette block. The second half checks records that must be refused for
// writing.
TEST(PcxTest, BadHeadersAndRecords) {
  ScratchDir dir;
  const std::string path = dir.File("h.pcx");
  const Bytes data(64, 0x00);
  struct Case {
    Bytes file;
    int error;
  } cases[] = {
      {Concat(PcxHeader(5, 1, 1, 8, 2, 1, 0), data), FLT_ERR_UNSUPPORTED},  // palette information 0
      {Concat(PcxHeader(5, 4, 1, 8, 2, 4), data), FLT_ERR_UNSUPPORTED},     // 4 bits
      {Concat(PcxHeader(5, 1, 3, 8, 2, 1), data), FLT_ERR_UNSUPPORTED},     // three 1-bit planes
      {Concat(PcxHeader(5, 1, 4, 8, 2, 1), data), FLT_ERR_UNSUPPORTED},
      {Concat(PcxHeader(3, 8, 1, 8, 2, 8), data), FLT_ERR_UNSUPPORTED},     // 8 bits before version 5
      {Concat(PcxHeader(4, 1, 1, 8, 2, 1), data), FLT_ERR_HEADER},          // version 4
      {Concat(PcxHeader(5, 1, 1, 17, 2, 2), data), FLT_ERR_HEADER},         // bytes per line below the row
      {Concat(PcxHeader(5, 8, 3, 9, 2, 8), data), FLT_ERR_HEADER},
      {Concat(PcxHeader(5, 8, 1, 8, 2, 8), data), FLT_ERR_HEADER},          // no palette at the end
      {Concat(PcxHeader(5, 8, 1, 8, 2, 8), {}), FLT_ERR_HEADER},
      {Bytes{10, 5, 1}, FLT_ERR_HEADER},
      {Bytes(60, 10), FLT_ERR_READ},
  };
  for (const Case& c : cases) {
    WriteAll(path, c.file);
    FltFileInfo r = MakeInfo(path, FLT_TYPE_PCX);
    EXPECT_EQ(FltGetFileInfo(&r), c.error);
  }
  for (int field : {4, 6}) {  // xmin past xmax, ymin past ymax
    Bytes file = Concat(PcxHeader(5, 1, 1, 8, 2, 1), data);
    // With width 8 and height 2 the last column is 7 and the last row 1, so a start of 9 lies past
    // either of them.
    plat::WriteLE16(&file[field], 9);
    WriteAll(path, file);
    FltFileInfo r = MakeInfo(path, FLT_TYPE_PCX);
    EXPECT_EQ(FltGetFileInfo(&r), FLT_ERR_HEADER) << field;
  }
  Bytes manufacturer = Concat(PcxHeader(5, 1, 1, 8, 2, 1), data);
  manufacturer[0] = 11;
  WriteAll(path, manufacturer);
  FltFileInfo r = MakeInfo(path, FLT_TYPE_PCX);
  EXPECT_EQ(FltGetFileInfo(&r), FLT_ERR_HEADER);

  struct Record {
    int type;
    uint32_t width, height;
    int bits, error;
  } records[] = {{FLT_TYPE_PCX, 70000, 1, 8, FLT_ERR_SIZE_PCX}, {FLT_TYPE_DCX, 1, 70000, 8, FLT_ERR_SIZE_PCX},
                 {FLT_TYPE_PCX, 0, 1, 8, FLT_ERR_PARAM},       {FLT_TYPE_PCX, 1, 1, 4, FLT_ERR_PARAM}};
  for (const Record& c : records) {
    FltFileInfo w = PcxInfo(dir.File("w.pcx"), c.type, c.width, c.height, c.bits);
    // A refused record gives no handle, so its error field is the only place to find the reason.
    // The check after the loop shows that the refusal comes without leaving a file behind.
    EXPECT_EQ(FltOpenFile(&w), nullptr);
    EXPECT_EQ(w.error, c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("w.pcx")));
}

TEST(PcxTest, RunsThatPassTheRowAreCut) {
  ScratchDir dir;
  const std::string path = dir.File("c.pcx");
  // The palette block at the end of the file is a marker byte 12 and 256 entries of three bytes,
  // 769 in all.
  Bytes pal(769, 0);
  pal[0] = 12;
  // Row 1 is a run of eight 5s in a row of four; row 2 follows it.
  WriteAll(path, Concat(Concat(PcxHeader(5, 8, 1, 4, 2, 4), {0xC8, 5, 1, 2, 3, 4}), pal));
  FltFileInfo r = MakeInfo(path, FLT_TYPE_PCX);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  // The first row takes four of the eight 5s and the other four are dropped. Carried over, they
  // would fill the second row and push 1 2 3 4 out.
  EXPECT_EQ(ReadRows(&r), (Bytes{5, 5, 5, 5, 1, 2, 3, 4}));
  // The data end early.
  WriteAll(path, Concat(PcxHeader(5, 1, 1, 8, 2, 1), {0x5A}));
  r = MakeInfo(path, FLT_TYPE_PCX);
  FLTHANDLE h = FltOpenFile(&r);
  ASSERT_NE(h, nullptr);
  Bytes rows(2);
  unsigned done = 0;
  // The single data byte 0x5A is below 0xC0 and makes a complete first row. The call fails on the
  // second one but still reports the row it finished.
  EXPECT_EQ(FltReadFile(h, rows.data(), 2, &done), FLT_ERR_READ);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

TEST(PcxPeerTest, NetpbmBothWays) {
  if (!ToolInstalled("ppmtopcx") || !ToolInstalled("pcxtoppm")) GTEST_SKIP() << "netpbm is not installed";
  ScratchDir dir;
  RgbImage colour{61, 7, {}};
  // The term i / 40 shifts the pattern slowly, so it does not simply repeat every 256 samples.
  for (uint32_t i = 0; i < 61 * 7 * 3; ++i) colour.rgb.push_back(static_cast<uint8_t>(i * 7 + i / 40));
  RgbImage grey{33, 5, {}};
  for (uint32_t i = 0; i < 33 * 5; ++i) grey.rgb.insert(grey.rgb.end(), 3, static_cast<uint8_t>(i % 7 * 30));
  const Bytes bilevel = PatternRows(45, 8, 1);
  struct Source {
    std::string pnm;
    const char* option;
  } sources[] = {{MakePnm(colour, false), "-24bit"}, {MakePnm(grey, true), "-8bit"}, {MakePbm(45, 8, bilevel), "-packed"}};
  for (const Source& s : sources) {
    WriteAll(dir.File("s.pnm"), Bytes(s.pnm.begin(), s.pnm.end()));
    RgbImage source;
    // The picture to compare with is parsed from the same text that netpbm reads, so colour, grey
    // and bilevel sources all end up as RGB.
    ASSERT_TRUE(ParsePnm(s.pnm, &source));
    std::string pcx;
    ASSERT_TRUE(RunTool({"ppmtopcx", s.option, dir.File("s.pnm")}, &pcx));
    WriteAll(dir.File("p.pcx"), Bytes(pcx.begin(), pcx.end()));
    FltFileInfo r = MakeInfo(dir.File("p.pcx"), FLT_TYPE_PCX);
    ASSERT_EQ(FltGetFileInfo(&r), 0) << s.option;
    // RowsToRgb works from the record that was read, so a wrong palette or polarity fails here as
    // surely as wrong rows.
    EXPECT_EQ(RowsToRgb(r, ReadRows(&r)).rgb, source.rgb) << s.option;
  }
  // The other direction: files from this filter are shown by pcxtoppm. At 1 bit, 77 pixels end
  // five bits into the tenth byte, so the padding is tested too.
  for (int bits : {1, 8, 24}) {
    const Bytes rows = PatternRows(77, 9, bits);
    FltFileInfo w = PcxInfo(dir.File("o.pcx"), FLT_TYPE_PCX, 77, 9, bits);
    ASSERT_EQ(WriteRows(w, rows), 0);
    std::string ppm;
    ASSERT_TRUE(RunTool({"pcxtoppm", w.path}, &ppm));
    RgbImage peer;
    ASSERT_TRUE(ParsePnm(ppm, &peer));
    // The expected colours come from the writing record, which still holds the palette given to
    // the file.
    EXPECT_EQ(peer.rgb, RowsToRgb(w, rows).rgb) << bits;
  }
}

// Two-colour pages from netpbm, which orders the header palette as it is told (or by colour
// value): black falls on the darker of the two header colours, as its own reader shows them.
// ImageMagick is no judge here: it shows every 1-bit PCX inverted.
TEST(PcxPeerTest, OneBitPolarityFollowsTheHeaderPalette) {
  if (!ToolInstalled("ppmtopcx") || !ToolInstalled("pcxtoppm")) GTEST_SKIP() << "netpbm is not installed";
  ScratchDir dir;
  constexpr uint32_t kW = 45, kH = 8;
  const Bytes bits = PatternRows(kW, kH, 1);
  using Rgb = std::array<uint8_t, 3>;
  const Rgb navy{0, 0, 128}, cream{255, 250, 220}, black{0, 0, 0}, white{255, 255, 255};
  struct Case {
    const char* name;
    Rgb lines, paper;
    bool paletteGiven;  // entry 0 the paper, entry 1 the lines; else netpbm's own order
  } cases[] = {
      {"navy on cream", navy, cream, true},   {"cream on navy", cream, navy, true},
      {"black on white", black, white, true}, {"white on black", white, black, true},
      {"navy on cream, netpbm's order", navy, cream, false},
  };
  // The usual luma weights in thousandths, kept in integers. Navy comes to 14592 and cream to
  // 248075.
  auto lightness = [](const Rgb& c) { return 299 * c[0] + 587 * c[1] + 114 * c[2]; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbImage picture{kW, kH, {}};
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) {
        // A row of 45 pixels takes 6 bytes with the leftmost pixel in the highest bit; a set bit
        // is a line, a clear one is paper.
        const Rgb& v = bits[y * ((kW + 7) / 8) + x / 8] & (0x80 >> (x % 8)) ? c.lines : c.paper;
        picture.rgb.insert(picture.rgb.end(), v.begin(), v.end());
      }
    const std::string pnm = MakePnm(picture, false);
    WriteAll(dir.File("s.ppm"), Bytes(pnm.begin(), pnm.end()));
    // An image of two pixels serves as the palette file: the paper comes first and becomes entry
    // 0.
    const std::string pal = MakePnm(RgbImage{2, 1, {c.paper[0], c.paper[1], c.paper[2], c.lines[0], c.lines[1], c.lines[2]}}, false);
    WriteAll(dir.File("pal.ppm"), Bytes(pal.begin(), pal.end()));
    std::vector<std::string> argv = {"ppmtopcx", "-quiet"};
    if (c.paletteGiven) argv.push_back("-palette=" + dir.File("pal.ppm"));
    argv.push_back(dir.File("s.ppm"));
    std::string pcx;
    ASSERT_TRUE(RunTool(argv, &pcx));
    WriteAll(dir.File("p.pcx"), Bytes(pcx.begin(), pcx.end()));
    if (c.paletteGiven) {
      // The last six bytes of the palette image are its two colours. Finding them at offset 16
      // proves that netpbm kept the order asked for.
      ASSERT_EQ(std::memcmp(&pcx[16], pal.data() + pal.size() - 6, 6), 0);
    }
    FltFileInfo r = MakeInfo(dir.File("p.pcx"), FLT_TYPE_PCX);
    ASSERT_EQ(FltGetFileInfo(&r), 0);
    ASSERT_EQ(r.bitCount, 1);
    const Bytes ours = ReadRows(&r);
    std::string ppm;
    ASSERT_TRUE(RunTool({"pcxtoppm", dir.File("p.pcx")}, &ppm));
    RgbImage peer;
    ASSERT_TRUE(ParsePnm(ppm, &peer));
    // The peer has to show the original picture before it can serve as the judge of polarity.
    ASSERT_EQ(peer.rgb, picture.rgb);
    const Rgb& darker = lightness(c.lines) < lightness(c.paper) ? c.lines : c.paper;
    RgbImage expected{kW, kH, {}};
    for (size_t i = 0; i < peer.rgb.size(); i += 3) {
      // The darker colour becomes black whatever part it plays: for cream on navy the paper turns
      // black and the lines white.
      const bool isBlack = std::equal(darker.begin(), darker.end(), &peer.rgb[i]);
      expected.rgb.insert(expected.rgb.end(), 3, isBlack ? 0 : 255);
    }
    EXPECT_EQ(RowsToRgb(r, ours).rgb, expected.rgb);

    // The same file with two equal header colours reads as one whose palette is black, then white.
    Bytes file(pcx.begin(), pcx.end());
    // The lambda changes the shared file bytes in place and reads the result at once, before the
    // header colours are overwritten again below.
    const Bytes blackFirst = [&] {
      std::fill(&file[16], &file[19], 0);
      std::fill(&file[19], &file[22], 255);
      WriteAll(dir.File("q.pcx"), file);
      FltFileInfo q = MakeInfo(dir.File("q.pcx"), FLT_TYPE_PCX);
      return ReadRows(&q);
    }();
    // Both header colours become 90, 90, 90, so neither is darker and the reader has to fall back
    // on a fixed order.
    std::fill(&file[16], &file[22], 90);
    WriteAll(dir.File("q.pcx"), file);
    FltFileInfo q = MakeInfo(dir.File("q.pcx"), FLT_TYPE_PCX);
    EXPECT_EQ(ReadRows(&q), blackFirst);
  }
}

TEST(PcxPeerTest, ImageMagickDcxBothWays) {
  if (!ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  ScratchDir dir;
  // Only 8-bit and 24-bit pages, since the peer shows 1-bit ones inverted.
  const std::vector<std::pair<int, uint32_t>> pages = {{8, 20}, {24, 9}, {8, 31}};
  std::vector<Bytes> rows;
  WriteDcx(dir.File("o.dcx"), pages, &rows);
  // Ours to ImageMagick: every page, palettes included.
  ASSERT_TRUE(RunTool({"convert", dir.File("o.dcx"), "-depth", "8", dir.File("page-%d.ppm")}));
  for (size_t p = 0; p < pages.size(); ++p) {
    // This record is never opened. It rebuilds the palette that WriteDcx gave page p, using the
    // same tint, so that the rows can be turned into colours.
    FltFileInfo w = PcxInfo("", FLT_TYPE_DCX, pages[p].second, 6, pages[p].first, static_cast<uint8_t>(p * 40));
    const Bytes ppm = ReadAll(dir.File("page-" + std::to_string(p) + ".ppm"));
    RgbImage peer;
    ASSERT_TRUE(ParsePnm(std::string(ppm.begin(), ppm.end()), &peer)) << p;
    EXPECT_EQ(peer.rgb, RowsToRgb(w, rows[p]).rgb) << "page " << p + 1;
  }
  // ImageMagick's to ours.
  ASSERT_TRUE(RunTool({"convert", dir.File("page-0.ppm"), dir.File("page-1.ppm"), dir.File("m.dcx")}));
  FltFileInfo r = MakeInfo(dir.File("m.dcx"), FLT_TYPE_DCX);
  FLTHANDLE h = FltOpenFile(&r);
  ASSERT_NE(h, nullptr) << r.error;
  EXPECT_EQ(r.pageCount, 2);
  for (int p = 0; p < 2; ++p) {
    if (p > 0) {
      ASSERT_EQ(FltNewPage(h, &r), 0);
    }
    const Bytes ppm = ReadAll(dir.File("page-" + std::to_string(p) + ".ppm"));
    RgbImage source;
    ASSERT_TRUE(ParsePnm(std::string(ppm.begin(), ppm.end()), &source));
    // The buffer follows the depth and width found in the file, as the peer chooses the depth
    // itself. The row is rounded up to bytes before it is multiplied by the height.
    Bytes back((uint64_t{r.bitCount} * r.width + 7) / 8 * r.height);
    unsigned done = 0;
    EXPECT_EQ(FltReadFile(h, back.data(), r.height, &done), 0);
    // The two source pages are 20 and 9 pixels wide, so a size kept from the first page would
    // spoil the second.
    EXPECT_EQ(RowsToRgb(r, back).rgb, source.rgb) << "page " << p + 1;
  }
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

}  // namespace
}  // namespace flt::test

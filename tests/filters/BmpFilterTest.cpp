// The bitmap filter through the dispatcher: rows in both orders, RLE8, bad headers, saving over a
// file, and files exchanged with ImageMagick and netpbm.

#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <algorithm>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "platform/core/Rle8Row.h"
#include "filters/include/imgfilter.h"
#include "platform/core/Types.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {
namespace {

// A bitmap file made by hand: headers, palette, then `data` as the image data.
struct BmpSpec {
  int32_t width = 4;
  // Signed as in the file header: a negative height marks a file stored top row first.
  int32_t height = 2;
  uint16_t bits = 8;
  uint32_t compression = BI_RGB;
  uint32_t headerSize = 40;
  uint16_t planes = 1;
  // Zero stands for the full palette of the depth, 256 colours at 8 bits.
  uint32_t clrUsed = 0;
  // Counts the entries really put into the file. It is independent of clrUsed, so a file can claim
  // more colours than it holds.
  uint32_t paletteEntries = 256;
  int32_t xppm = 15748;  // 400 dpi
  Bytes data;
};

// The image data offset follows the palette as written: 14 + 40 header bytes and 256 entries of 4
// give 1078. Nothing is validated, so a faulty spec yields a faulty file. `data` must already be
// in file order with its rows padded to four bytes.
Bytes MakeBmp(const BmpSpec& s) {
  Bytes out(54 + 4 * s.paletteEntries);
  BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(out.size() + s.data.size()), 0, 0, static_cast<DWORD>(out.size())};
  BITMAPINFOHEADER ih{s.headerSize, s.width, s.height, s.planes, s.bits, s.compression,
                      static_cast<DWORD>(s.data.size()), s.xppm, s.xppm, s.clrUsed, 0};
  std::memcpy(out.data(), &fh, 14);
  // Copies 40 bytes whatever headerSize claims, so a spec with 124 changes the size field and not
  // the layout.
  std::memcpy(out.data() + 14, &ih, 40);
  for (uint32_t i = 0; i < s.paletteEntries; ++i) {
    out[54 + 4 * i] = static_cast<uint8_t>(i);  // blue
    out[54 + 4 * i + 1] = static_cast<uint8_t>(255 - i);
    out[54 + 4 * i + 2] = static_cast<uint8_t>(i * 7);
  }
  out.insert(out.end(), s.data.begin(), s.data.end());
  return out;
}

// Codes one row and trims the buffer to the length the encoder returns. `lineBytes` is the padded
// row length and may exceed the row; `last` selects the end-of-bitmap marker 0 1 in place of the
// end-of-line marker 0 0.
Bytes Encode(const Bytes& row, uint64_t lineBytes, bool last = false) {
  Bytes out(2 * lineBytes + 8);
  out.resize(rle8::EncodeRow(row.data(), row.size(), lineBytes, last, out.data()));
  return out;
}

TEST(Rle8Test, EncodesRowsAsTheFormatWants) {
  // A literal run needs at least three bytes, because 0 1 and 0 2 are escapes; in the second case
  // the lone 1 and 2 therefore become runs of one. Padding repeats the last pixel, which turns {1,
  // 2, 3} into 1, 2, 3, 3 at a line of 4. The run of 300 exceeds the one-byte count and splits
  // into 255 and 45 (0x2D).
  struct Case {
    Bytes row;
    uint64_t lineBytes;
    Bytes coded;
  } cases[] = {
      {{1, 2, 3}, 4, {0, 4, 1, 2, 3, 3, 0, 0}},
      {{1, 2, 9, 9, 9, 9, 9, 3}, 8, {1, 1, 1, 2, 5, 9, 1, 3, 0, 0}},
      {{4, 4, 4, 1}, 4, {0, 4, 4, 4, 4, 1, 0, 0}},
      {Bytes(300, 7), 300, {0xFF, 7, 0x2D, 7, 0, 0}},
      {{1, 2, 3, 4, 5}, 8, {0, 4, 1, 2, 3, 4, 4, 5, 0, 0}},  // padding pixels make a run of four
      {{1, 2, 3}, 3, {0, 3, 1, 2, 3, 0, 0, 0}},                     // odd literal run gets its pad byte
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.row, c.lineBytes), c.coded);
  EXPECT_EQ(Encode({5, 5, 5, 5}, 4, true), (Bytes{4, 5, 0, 1}));
}

TEST(Rle8Test, LongLiteralMaterialSplitsAt255) {
  Bytes row(600);
  // Neighbouring bytes differ by 13 or 14 modulo 256, so there is no run to code and the row must
  // go out as literals. With at most 255 bytes to a literal, 600 bytes need at least three.
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 13 + i / 7);
  Bytes coded = Encode(row, row.size());
  const uint8_t* p = coded.data();
  // Feeds the decoder byte by byte and returns false at the end, so a decoder asking for too much
  // gets a failure instead of bytes past the buffer.
  auto next = [&](uint8_t* b) {
    if (p == coded.data() + coded.size()) return false;
    *b = *p++;
    return true;
  };
  Bytes back(row.size());
  uint64_t produced = 0;
  ASSERT_TRUE(rle8::DecodeRow(next, back.data(), back.size(), &produced));
  EXPECT_EQ(produced, row.size());
  EXPECT_EQ(back, row);
  // The same bound sizes the buffer in Encode, so an encoder that outgrows it would write past
  // that buffer.
  EXPECT_LE(coded.size(), 2 * row.size() + 8);
}

// Rows of a test image: every depth gets a pattern that differs per row and column.
Bytes Pattern(const FltFileInfo& info, unsigned seed) {
  // Bytes per row rounded up, without the file's padding to four: 37 pixels take 5 bytes at 1 bit
  // and 111 at 24 bits.
  const uint64_t packed = (uint64_t{info.bitCount} * info.width + 7) / 8;
  Bytes rows(packed * info.height);
  std::mt19937 rng(seed);
  // Bytes go in groups of five, and one group in three holds a constant. Adding y shifts the
  // groups from row to row, so swapped rows show up in a comparison.
  for (uint64_t y = 0; y < info.height; ++y)
    for (uint64_t i = 0; i < packed; ++i) {
      // Runs of equal bytes as well as noise, so that RLE8 takes both of its forms.
      uint8_t v = (i / 5 + y) % 3 == 0 ? static_cast<uint8_t>(y * 3) : static_cast<uint8_t>(rng());
      rows[y * packed + i] = v;
    }
  if (info.bitCount == 1 && info.width % 8) {
    // Clears the unused low bits of the last byte, so that comparisons do not depend on what a
    // round trip does with them. At width 37 five bits are in use: 0xFF00 >> 5 is 0x7F8, and its
    // low byte 0xF8 keeps the upper five.
    for (uint64_t y = 0; y < info.height; ++y) rows[y * packed + packed - 1] &= static_cast<uint8_t>(0xFF00 >> (info.width % 8));
  }
  return rows;
}

// Builds the record for a write but opens nothing. `flags` is added to FLT_WRITE, and 24-bit
// records get no palette here.
FltFileInfo WriteInfo(const std::string& path, int type, uint16_t bits, uint32_t width, uint32_t height,
                      uint32_t flags = 0) {
  FltFileInfo info = MakeInfo(path, type, FLT_WRITE | flags);
  info.bitCount = bits;
  info.width = width;
  info.height = height;
  info.dpi = 300;
  info.whiteIsZero = 1;
  // Entry 0 is white to agree with whiteIsZero; the other way round the record would contradict
  // itself.
  if (bits == 1) {
    info.palette[0] = {255, 255, 255, 0};
    info.palette[1] = {0, 0, 0, 0};
  } else if (bits == 8) {
    // The green value wraps modulo 256, and the three channels follow different formulas, so
    // exchanged channels are noticed.
    for (int i = 0; i < 256; ++i)
      info.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5), static_cast<uint8_t>(255 - i), 0};
  }
  return info;
}

struct Layout {
  int type;
  uint16_t bits;
  uint32_t flags;
};

class BmpRoundTrip : public ::testing::TestWithParam<Layout> {};

TEST_P(BmpRoundTrip, RowsComeBackInTheOrderTheyWereGiven) {
  const Layout l = GetParam();
  ScratchDir dir;
  // A width of 37 leaves padding at each tested depth: 5 bytes grow to 8, 37 to 40 and 111 to 112.
  FltFileInfo w = WriteInfo(dir.File("a.bmp"), l.type, l.bits, 37, 23, l.flags);
  Bytes rows = Pattern(w, 1);
  ASSERT_EQ(WriteRows(w, rows), 0);
  // Asks for plain BMP even where the file is RLE8; the filter has to put the real type into the
  // record, as checked below.
  FltFileInfo r = MakeInfo(w.path, FLT_TYPE_BMP, l.flags & FLT_BOTTOM_UP);
  ASSERT_EQ(FltGetFileInfo(&r), 0);
  EXPECT_EQ(r.type, l.type);
  EXPECT_EQ(r.width, 37u);
  EXPECT_EQ(r.height, 23u);
  EXPECT_EQ(r.bitCount, l.bits);
  // The header stores whole pixels per metre, and 300 dpi is about 11811.02 of them, so the
  // conversions out and back have to meet at 300 again.
  EXPECT_EQ(r.dpi, 300);
  EXPECT_EQ(ReadRows(&r), rows);
  if (l.bits < 24) {
    // Four bytes per entry and 2^bits entries: 4 << 1 is 8 bytes, 4 << 8 is 1024.
    EXPECT_EQ(std::memcmp(r.palette, w.palette, 4u << l.bits), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, BmpRoundTrip,
                         ::testing::Values(Layout{FLT_TYPE_BMP, 1, 0}, Layout{FLT_TYPE_BMP, 8, 0},
                                           Layout{FLT_TYPE_BMP, 24, 0}, Layout{FLT_TYPE_BMP_RLE8, 8, 0},
                                           Layout{FLT_TYPE_BMP, 1, FLT_BOTTOM_UP},
                                           Layout{FLT_TYPE_BMP, 8, FLT_BOTTOM_UP},
                                           Layout{FLT_TYPE_BMP, 24, FLT_BOTTOM_UP},
                                           Layout{FLT_TYPE_BMP_RLE8, 8, FLT_BOTTOM_UP}));

TEST(BmpReadTest, HeaderFaultsAreRefusedWithTheirCodes) {
  // Each change is applied to a fresh, readable spec, so a code belongs to that fault. The code
  // for 16 bits differs from the one for 4 and 32. At 24 bits a width of INT32_MAX needs about 6.4
  // GB per row, past 32 bits. The short palette has 10 entries while clrUsed 0 still claims 256.
  struct Case {
    const char* what;
    void (*change)(BmpSpec&);
    int code;
  } cases[] = {
      {"V5 header", [](BmpSpec& s) { s.headerSize = 124; }, FLT_ERR_HEADER},
      {"two planes", [](BmpSpec& s) { s.planes = 2; }, FLT_ERR_HEADER},
      {"4 bits", [](BmpSpec& s) { s.bits = 4; }, FLT_ERR_UNSUPPORTED},
      {"32 bits", [](BmpSpec& s) { s.bits = 32; }, FLT_ERR_UNSUPPORTED},
      {"16 bits", [](BmpSpec& s) { s.bits = 16, s.paletteEntries = 0; }, FLT_ERR_PARAM},
      {"RLE4", [](BmpSpec& s) { s.compression = BI_RLE4; }, FLT_ERR_UNSUPPORTED},
      {"RLE8 at 24 bits", [](BmpSpec& s) { s.bits = 24, s.compression = BI_RLE8, s.paletteEntries = 0; },
       FLT_ERR_UNSUPPORTED},
      {"more colours than 8 bits hold", [](BmpSpec& s) { s.clrUsed = 257; }, FLT_ERR_HEADER},
      {"more colours than 1 bit holds", [](BmpSpec& s) { s.bits = 1, s.clrUsed = 3; }, FLT_ERR_HEADER},
      {"width 0", [](BmpSpec& s) { s.width = 0; }, FLT_ERR_HEADER},
      {"negative width", [](BmpSpec& s) { s.width = -4; }, FLT_ERR_HEADER},
      {"height 0", [](BmpSpec& s) { s.height = 0; }, FLT_ERR_HEADER},
      {"most negative height", [](BmpSpec& s) { s.height = INT32_MIN; }, FLT_ERR_HEADER},
      {"stride past 32 bits", [](BmpSpec& s) { s.bits = 24, s.width = INT32_MAX, s.paletteEntries = 0; },
       FLT_ERR_HEADER},
      {"short palette", [](BmpSpec& s) { s.paletteEntries = 10; }, FLT_ERR_HEADER},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    BmpSpec spec;
    // Eight bytes are the complete 4 by 2 image at 8 bits, so the default picture has no missing
    // data to blame.
    spec.data = Bytes(8, 0);
    c.change(spec);
    WriteAll(dir.File("x.bmp"), MakeBmp(spec));
    FltFileInfo info = MakeInfo(dir.File("x.bmp"), FLT_TYPE_BMP);
    EXPECT_EQ(FltGetFileInfo(&info), c.code) << c.what;
    EXPECT_EQ(info.error, c.code) << c.what;
    // Opening must fail with the same code as asking for the information, and the code must be
    // left in the record since the handle is null.
    EXPECT_EQ(FltOpenFile(&info), nullptr) << c.what;
    EXPECT_EQ(info.error, c.code) << c.what;
  }
  WriteAll(dir.File("short.bmp"), Bytes{'B', 'M', 1, 2});
  FltFileInfo info = MakeInfo(dir.File("short.bmp"), FLT_TYPE_BMP);
  EXPECT_EQ(FltGetFileInfo(&info), FLT_ERR_READ);
  // Long enough to hold the headers, so the wrong signature decides and gives the header code. The
  // four-byte file before it ends inside the file header and gives the read code.
  WriteAll(dir.File("sig.bmp"), Bytes(100, 'X'));
  info = MakeInfo(dir.File("sig.bmp"), FLT_TYPE_BMP);
  EXPECT_EQ(FltGetFileInfo(&info), FLT_ERR_HEADER);
}

TEST(BmpReadTest, TopDownFilesAndBottomUpCallers) {
  // Two rows of 4 pixels at 8 bits: file rows A then B.
  BmpSpec spec;
  spec.data = {1, 2, 3, 4, 5, 6, 7, 8};
  ScratchDir dir;
  struct Case {
    int32_t height;
    uint32_t flags;
    Bytes rows;
  } cases[] = {
      {2, 0, {5, 6, 7, 8, 1, 2, 3, 4}},              // bottom-up file, top row first
      {-2, 0, {1, 2, 3, 4, 5, 6, 7, 8}},             // top-down file read in sequence
      {2, FLT_BOTTOM_UP, {1, 2, 3, 4, 5, 6, 7, 8}},  // bottom-up file, bottom row first
      {-2, FLT_BOTTOM_UP, {5, 6, 7, 8, 1, 2, 3, 4}},
  };
  // Rows arrive in file order when a bottom-up file is asked for bottom row first or a top-down
  // file top row first. The other two combinations turn them.
  for (const auto& c : cases) {
    spec.height = c.height;
    WriteAll(dir.File("t.bmp"), MakeBmp(spec));
    FltFileInfo info = MakeInfo(dir.File("t.bmp"), FLT_TYPE_BMP, c.flags);
    EXPECT_EQ(ReadRows(&info), c.rows) << c.height << " " << c.flags;
  }
}

TEST(BmpReadTest, OneBitRowsFollowPaletteEntryZero) {
  BmpSpec spec;
  spec.bits = 1;
  spec.width = 8;
  spec.height = 1;
  spec.paletteEntries = 2;
  // One byte of pixels, then three bytes of padding up to the four-byte row.
  spec.data = {0x0F, 0, 0, 0};
  ScratchDir dir;
  Bytes file = MakeBmp(spec);
  // MakeBmp's entry 0 is (0, 255, 0): not white, so rows are inverted to 1 = black.
  WriteAll(dir.File("b.bmp"), file);
  FltFileInfo info = MakeInfo(dir.File("b.bmp"), FLT_TYPE_BMP);
  EXPECT_EQ(ReadRows(&info), Bytes{0xF0});
  // The palette is reported as stored, even though the row bits were inverted.
  EXPECT_EQ(info.palette[0].green, 255);
  EXPECT_EQ(info.palette[0].blue, 0);
  // Overwrites blue, green and red of entry 0 with 255. It is now white, so the same data byte
  // 0x0F comes back unchanged.
  std::memset(&file[54], 255, 3);
  WriteAll(dir.File("w.bmp"), file);
  info = MakeInfo(dir.File("w.bmp"), FLT_TYPE_BMP);
  EXPECT_EQ(ReadRows(&info), Bytes{0x0F});
}

TEST(BmpReadTest, Rle8DeltaAndLineCountFaults) {
  BmpSpec spec;
  spec.compression = BI_RLE8;
  ScratchDir dir;
  // The flag decides when a fault surfaces. These files are stored bottom row first, so a
  // top-first reader must index the lines while opening, and a bad line count or a delta fails
  // there. With FLT_BOTTOM_UP the lines are decoded in sequence, so opening succeeds and the read
  // fails. The last case codes 5 pixels into a row of 4.
  struct Case {
    Bytes data;
    uint32_t flags;
    int openCode;
    int readCode;
  } cases[] = {
      {{4, 9, 0, 0, 4, 8, 0, 1}, 0, 0, 0},
      {{4, 9, 0, 0, 4, 8, 0, 0, 0, 1}, 0, 0, 0},            // end-of-bitmap after the last end-of-line
      {{4, 9, 0, 2, 1, 1, 0, 0, 4, 8, 0, 1}, 0, FLT_ERR_READ, 0},    // delta, indexed at open
      {{4, 9, 0, 2, 1, 1, 0, 0, 4, 8, 0, 1}, FLT_BOTTOM_UP, 0, FLT_ERR_READ},  // delta, in sequence
      {{4, 9, 0, 0, 4, 8, 0, 0, 4, 7, 0, 1}, 0, FLT_ERR_DATA, 0},    // three lines for two rows
      {{4, 9, 0, 1}, 0, FLT_ERR_DATA, 0},                             // one line for two rows
      {{4, 9, 0, 0, 4, 8}, 0, FLT_ERR_READ, 0},                      // ends inside a line
      {{5, 9, 0, 0, 4, 8, 0, 1}, FLT_BOTTOM_UP, 0, FLT_ERR_READ},    // a row longer than its stride
  };
  for (const auto& c : cases) {
    spec.data = c.data;
    WriteAll(dir.File("r.bmp"), MakeBmp(spec));
    FltFileInfo info = MakeInfo(dir.File("r.bmp"), FLT_TYPE_BMP, c.flags);
    FLTHANDLE h = FltOpenFile(&info);
    EXPECT_EQ(info.error, c.openCode) << testing::PrintToString(c.data);
    // A refused open leaves no handle to read or close, so readCode has no meaning in those cases.
    if (!h) continue;
    Bytes rows(8);
    unsigned done = 0;
    EXPECT_EQ(FltReadFile(h, rows.data(), 2, &done), c.readCode) << testing::PrintToString(c.data);
    if (c.readCode == 0) {
      // The file codes the row of nines first, as the bottom row; a top-first caller gets the
      // eights before them.
      EXPECT_EQ(rows, (Bytes{8, 8, 8, 8, 9, 9, 9, 9}));
    }
    // Closing has to succeed after a failed read as well.
    EXPECT_EQ(FltCloseFile(h, 1), 0);
  }
}

TEST(BmpWriteTest, CommitRecordsTheRowsWrittenAndRefusesRowsBeyondTheHeight) {
  ScratchDir dir;
  for (uint32_t flags : {0u, unsigned{FLT_BOTTOM_UP}}) {
    FltFileInfo w = WriteInfo(dir.File("h.bmp"), FLT_TYPE_BMP, 24, 5, 10, flags);
    Bytes rows = Pattern(w, 2);
    ASSERT_EQ(WritePartial(w, rows, 5), 0);
    FltFileInfo r = MakeInfo(w.path, FLT_TYPE_BMP, flags);
    ASSERT_EQ(FltGetFileInfo(&r), 0);
    EXPECT_EQ(r.height, 5u);
    // The record announced ten rows but five were given, and the file must carry the smaller
    // height. Five 24-bit pixels are 15 bytes, so the first 75 bytes of the pattern are expected
    // back.
    EXPECT_EQ(ReadRows(&r), Bytes(rows.begin(), rows.begin() + 5 * 15));

    FLTHANDLE h = FltOpenFile(&w);
    ASSERT_NE(h, nullptr);
    unsigned done = 0;
    EXPECT_EQ(FltWriteFile(h, rows.data(), 7, &done), 0);
    EXPECT_EQ(FltWriteFile(h, rows.data(), 3, &done), 0);  // starts below the height: all of it
    EXPECT_EQ(done, 3u);
    // Seven and three rows have filled the height of ten, so this would be the eleventh.
    EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), FLT_ERR_WRITE);
    EXPECT_EQ(FltCloseFile(h, 0), 0);
  }
}

TEST(BmpWriteTest, EightBitsThroughTheRowStoreAreWrittenUncompressed) {
  ScratchDir dir;
  FltFileInfo w = WriteInfo(dir.File("p.bmp"), FLT_TYPE_BMP, 8, 3, 4);
  Bytes rows = Pattern(w, 3);
  ASSERT_EQ(WriteRows(w, rows), 0);
  Bytes file = ReadAll(w.path);
  // Headers of 54 bytes, 256 palette entries of 4, then four rows of 3 pixels padded to 4 bytes
  // each.
  ASSERT_EQ(file.size(), 54u + 1024 + 4 * 4);
  BITMAPINFOHEADER ih;
  std::memcpy(&ih, &file[14], 40);
  EXPECT_EQ(ih.biCompression, BI_RGB);
  EXPECT_EQ(ih.biHeight, 4);
  // The bottom row of the file is the last row given.
  EXPECT_EQ(Bytes(file.begin() + 1078, file.begin() + 1081), Bytes(rows.begin() + 9, rows.end()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "the row store is gone";
}

// A save through a symbolic link replaces the file the link names and keeps the link; a FIFO in
// the file's place is refused at once, never opened and waited on.
TEST(BmpWriteTest, SavesThroughLinksAndNeverOntoFifos) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  fs::create_directory(dir.File("real"));
  const std::string real = dir.File("real/page.bmp");
  WriteAll(real, Bytes{'o', 'l', 'd'});
  fs::create_symlink(real, dir.File("link.bmp"));
  const Bytes rows = PatternRows(9, 4, 24);
  ASSERT_EQ(WriteRows(WriteInfo(dir.File("link.bmp"), FLT_TYPE_BMP, 24, 9, 4), rows), 0);
  EXPECT_TRUE(fs::is_symlink(dir.File("link.bmp")));
  // The link must still hold its old target text; a save that renamed a new file over the link
  // would have lost it.
  EXPECT_EQ(fs::read_symlink(dir.File("link.bmp")), real);
  FltFileInfo back = MakeInfo(real, FLT_TYPE_BMP);
  EXPECT_EQ(ReadRows(&back), rows);
  // One entry means that no temporary file stayed behind next to the real one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("real")), fs::directory_iterator()), 1);

  const std::string fifo = dir.File("fifo.bmp");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir.File("to-fifo.bmp"));
  // The FIFO is tried by its own name and through a link. Opening a FIFO for writing normally
  // waits for a reader, and there is none here, so a filter that did so would hang the test.
  for (const std::string& path : {fifo, dir.File("to-fifo.bmp")}) {
    FltFileInfo info = WriteInfo(path, FLT_TYPE_BMP, 24, 9, 4);
    EXPECT_EQ(FltOpenFile(&info), nullptr) << path;
    // Any non-zero code will do; the test does not fix which one.
    EXPECT_NE(info.error, 0) << path;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(dir.File("to-fifo.bmp")));
  // The four are the directory real, link.bmp, fifo.bmp and to-fifo.bmp, so the refused saves
  // added nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File(".")), fs::directory_iterator()), 4);
}

TEST(BmpWriteTest, BadRecordsAreRefusedBeforeAnythingIsCreated) {
  ScratchDir dir;
  // Covers RLE8 at 24 bits, a depth of 16, a zero width and height, palettes of 3 colours at 1 bit
  // and 257 at 8 bits, and a width of 0x80000000, which does not fit the signed header field.
  struct Case {
    int type;
    uint16_t bits;
    uint32_t width, height, colors;
  } cases[] = {
      {FLT_TYPE_BMP_RLE8, 24, 4, 4, 0}, {FLT_TYPE_BMP, 16, 4, 4, 0},   {FLT_TYPE_BMP, 8, 0, 4, 0},
      {FLT_TYPE_BMP, 8, 4, 0, 0},       {FLT_TYPE_BMP, 1, 4, 4, 3},    {FLT_TYPE_BMP, 8, 4, 4, 257},
      {FLT_TYPE_BMP, 8, 0x80000000u, 1, 0},
  };
  for (const auto& c : cases) {
    FltFileInfo w = WriteInfo(dir.File("n.bmp"), c.type, c.bits, c.width, c.height);
    w.colorCount = c.colors;
    EXPECT_EQ(FltOpenFile(&w), nullptr);
    EXPECT_EQ(w.error, FLT_ERR_PARAM) << c.bits << " " << c.width << " " << c.colors;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  // A row takes 120000 bytes, and 40000 of them are 4.8 billion, more than 32-bit file sizes can
  // hold. This gets its own code, not the one for bad parameters.
  FltFileInfo big = WriteInfo(dir.File("big.bmp"), FLT_TYPE_BMP, 24, 40000, 40000);
  EXPECT_EQ(FltOpenFile(&big), nullptr);
  EXPECT_EQ(big.error, FLT_ERR_4GB);
}

TEST(BmpWriteTest, SavingOverAFileReplacesItOnlyOnCommit) {
  ScratchDir dir;
  const std::string target = dir.File("old.bmp");
  // The new bitmap has 54 + 1024 + 128 = 1206 bytes, so writing into the old file without cutting
  // it would leave a tail and show in the size.
  const Bytes old(100000, 0x5A);  // longer than the new bitmap
  for (uint32_t flags : {0u, unsigned{FLT_BOTTOM_UP}}) {
    WriteAll(target, old);
    FltFileInfo w = WriteInfo(target, FLT_TYPE_BMP, 8, 16, 8, flags);
    Bytes rows = Pattern(w, 4);
    FLTHANDLE h = FltOpenFile(&w);
    ASSERT_NE(h, nullptr);
    unsigned done = 0;
    EXPECT_EQ(FltWriteFile(h, rows.data(), 8, &done), 0);
    // All eight rows were given, yet closing with 0 drops them; the commit alone replaces the
    // target.
    EXPECT_EQ(FltCloseFile(h, 0), 0);
    EXPECT_EQ(ReadAll(target), old) << "abandoned write, flags " << flags;
    EXPECT_EQ(WriteRows(w, rows), 0);
    EXPECT_EQ(ReadAll(target).size(), 54u + 1024 + 16 * 8) << "flags " << flags;
    // Neither the abandoned nor the committed save may leave a second file in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }
  // A target that cannot be written: a path below a regular file.
  FltFileInfo w = WriteInfo(target + "/x.bmp", FLT_TYPE_BMP, 8, 4, 4);
  EXPECT_EQ(FltOpenFile(&w), nullptr);
  // The path runs through a regular file, so nothing can be created there and the failure appears
  // at open, before rows are accepted.
  EXPECT_EQ(w.error, FLT_ERR_OPEN);
}

// --- files exchanged with ImageMagick and netpbm ---

class BmpInterchange : public ::testing::TestWithParam<Layout> {};

TEST_P(BmpInterchange, OurFilesReadByImageMagickAndNetpbm) {
  const Layout c = GetParam();
  FltFileInfo w;
  ScratchDir dir;
  w = WriteInfo(dir.File("ours.bmp"), c.type, c.bits, 45, 17, c.flags);
  const Bytes rows = Pattern(w, 5);
  ASSERT_EQ(WriteRows(w, rows), 0);
  // Expands the rows through the record's palette, so the tools' output is checked against colours
  // and not against indices.
  RgbImage expected = RowsToRgb(w, rows);
  if (c.flags & FLT_BOTTOM_UP) {  // the first row given is the bottom one
    const size_t stride = size_t{w.width} * 3;
    // Exchanges row y with row height - 1 - y. For 17 rows, y runs from 0 to 7 and row 8 in the
    // middle stays.
    for (uint32_t y = 0; y < w.height / 2; ++y)
      std::swap_ranges(expected.rgb.begin() + y * stride, expected.rgb.begin() + (y + 1) * stride,
                       expected.rgb.end() - (y + 1) * stride);
  }
  std::string ppm;
  // Depth 8 keeps the PPM at one byte per sample, the form in which the expected pixels are held.
  ASSERT_TRUE(RunTool({"convert", w.path, "-depth", "8", "ppm:-"}, &ppm));
  RgbImage fromMagick;
  ASSERT_TRUE(ParsePnm(ppm, &fromMagick));
  EXPECT_EQ(fromMagick.rgb, expected.rgb);
  std::string pnm;
  ASSERT_TRUE(RunTool({"bmptopnm", w.path}, &pnm));
  RgbImage fromNetpbm;
  ASSERT_TRUE(ParsePnm(pnm, &fromNetpbm));
  EXPECT_EQ(fromNetpbm.rgb, expected.rgb);
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpInterchange,
                         ::testing::Values(Layout{FLT_TYPE_BMP, 1, 0}, Layout{FLT_TYPE_BMP, 8, 0},
                                           Layout{FLT_TYPE_BMP, 24, 0}, Layout{FLT_TYPE_BMP_RLE8, 8, 0},
                                           Layout{FLT_TYPE_BMP_RLE8, 8, FLT_BOTTOM_UP}));

// Draws bands three pixels wide with evenly spaced values: 5 levels give steps of 63, 40 levels
// steps of 6. `levels` must be at least 2, or the step divides by zero. With 2 levels green equals
// red and blue, leaving pure black and white; above that green runs the other way.
RgbImage TestPicture(uint32_t width, uint32_t height, int levels) {
  RgbImage img;
  img.width = width;
  img.height = height;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t v = static_cast<uint8_t>(((x / 3 + y * 2) % levels) * (255 / (levels - 1)));
      img.rgb.insert(img.rgb.end(), {v, static_cast<uint8_t>(levels > 2 ? 255 - v : v), v});
    }
  return img;
}

// Checks type and depth as well as pixels, so a foreign file that came out in another layout than
// its case intends does not pass unnoticed.
RgbImage ReadOurs(const std::string& path, int expectedType, uint16_t expectedBits) {
  FltFileInfo info = MakeInfo(path, FLT_TYPE_BMP);
  EXPECT_EQ(FltGetFileInfo(&info), 0) << path;
  EXPECT_EQ(info.type, expectedType) << path;
  EXPECT_EQ(info.bitCount, expectedBits) << path;
  return RowsToRgb(info, ReadRows(&info));
}

TEST(BmpInterchangeTest, TheirFilesReadPixelForPixel) {
  ScratchDir dir;
  // Forty levels make forty colours, few enough for the 8-bit palette files below to hold them
  // without loss.
  const RgbImage colour = TestPicture(29, 13, 40);
  const RgbImage grey = [&] {
    RgbImage g = TestPicture(29, 13, 5);
    // Red and blue are equal already; copying red into green makes the picture grey.
    for (size_t i = 0; i < g.rgb.size(); i += 3) g.rgb[i + 1] = g.rgb[i];
    return g;
  }();
  const RgbImage bilevel = TestPicture(29, 13, 2);
  const std::string ppm = dir.File("c.ppm"), pgm = dir.File("g.pgm"), pbm = dir.File("b.pbm");
  const std::string c = MakePnm(colour, false), g = MakePnm(grey, true), b = MakePnm(bilevel, true);
  WriteAll(ppm, Bytes(c.begin(), c.end()));
  WriteAll(pgm, Bytes(g.begin(), g.end()));
  WriteAll(pbm, Bytes(b.begin(), b.end()));

  struct Case {
    // The BMP3: prefix makes ImageMagick write the 40-byte header, which the filter reads; its
    // default header is refused, as the next test shows.
    std::vector<std::string> argv;
    std::string out;
    const RgbImage* image;
    int type;
    uint16_t bits;
  } cases[] = {
      {{"convert", ppm, "-type", "TrueColor", "BMP3:" + dir.File("m24.bmp")}, "m24.bmp", &colour, FLT_TYPE_BMP, 24},
      {{"convert", ppm, "-type", "Palette", "-compress", "None", "BMP3:" + dir.File("m8.bmp")}, "m8.bmp", &colour,
       FLT_TYPE_BMP, 8},
      {{"convert", ppm, "-type", "Palette", "-compress", "RLE", "BMP3:" + dir.File("mr.bmp")}, "mr.bmp", &colour,
       FLT_TYPE_BMP_RLE8, 8},
      {{"convert", pbm, "-type", "Bilevel", "BMP3:" + dir.File("m1.bmp")}, "m1.bmp", &bilevel, FLT_TYPE_BMP, 1},
      {{"ppmtobmp", "-bpp", "24", ppm}, "n24.bmp", &colour, FLT_TYPE_BMP, 24},
      {{"ppmtobmp", "-bpp", "8", pgm}, "n8.bmp", &grey, FLT_TYPE_BMP, 8},
      {{"ppmtobmp", "-bpp", "1", pbm}, "n1.bmp", &bilevel, FLT_TYPE_BMP, 1},
  };
  for (const auto& k : cases) {
    std::string out;
    ASSERT_TRUE(RunTool(k.argv, &out)) << k.out;
    // ppmtobmp writes the bitmap to standard output, so it is saved here, whereas convert has
    // already made the file itself.
    if (k.argv[0] == "ppmtobmp") WriteAll(dir.File(k.out), Bytes(out.begin(), out.end()));
    EXPECT_EQ(ReadOurs(dir.File(k.out), k.type, k.bits).rgb, k.image->rgb) << k.out;
  }
}

TEST(BmpInterchangeTest, NewerHeadersOfImageMagickAreRefused) {
  ScratchDir dir;
  const std::string c = MakePnm(TestPicture(8, 4, 6), false);
  WriteAll(dir.File("c.ppm"), Bytes(c.begin(), c.end()));
  // Without the BMP3: prefix ImageMagick chooses a newer, longer header, and that alone must lead
  // to the header code.
  ASSERT_TRUE(RunTool({"convert", dir.File("c.ppm"), dir.File("v5.bmp")}));
  FltFileInfo info = MakeInfo(dir.File("v5.bmp"), FLT_TYPE_BMP);
  EXPECT_EQ(FltGetFileInfo(&info), FLT_ERR_HEADER);
}

}  // namespace
}  // namespace flt::test

// The Sun raster filter through the dispatcher: both row codings at every depth, the byte encoding's
// exact bytes, colour maps and polarity, bad headers, and files exchanged with netpbm and ImageMagick.

#include <cstring>
#include <tuple>

#include <gtest/gtest.h>

#include "filters/include/imgfilter.h"
#include "platform/core/ByteOrder.h"
#include "tests/filters/FilterTestUtil.h"

namespace flt::test {
namespace {

// Builds a raster file in memory: eight big-endian header words, then the colour map, then the
// image data. Both length words come from the vectors' sizes, not from the dimensions, so a caller
// can describe an image that its data cannot fill.
Bytes SunFile(uint32_t width, uint32_t height, uint32_t depth, uint32_t type, const Bytes& map, const Bytes& data,
              uint32_t mapType = 1) {
  Bytes f(32);
  // An empty map also forces the map type word to 0, whatever mapType says.
  const uint32_t words[8] = {0x59A66A95, width, height, depth, static_cast<uint32_t>(data.size()), type,
                             map.empty() ? 0 : mapType, static_cast<uint32_t>(map.size())};
  for (int i = 0; i < 8; ++i) plat::WriteBE32(&f[4 * i], words[i]);
  f.insert(f.end(), map.begin(), map.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// Palette entries all differ: index 10 holds 245, 5 and 10 in the quad's order. A shifted index or
// exchanged channels therefore show up when palettes are compared.
FltFileInfo SunInfo(const std::string& path, int type, uint32_t width, uint32_t height, int bits) {
  FltFileInfo info = MakeInfo(path, type, FLT_WRITE);
  info.width = width;
  info.height = height;
  info.bitCount = static_cast<uint16_t>(bits);
  info.whiteIsZero = 1;
  for (int i = 0; i < 256; ++i) info.palette[i] = FltRgbQuad{uint8_t(255 - i), uint8_t(i / 2), uint8_t(i), 0};
  return info;
}

// Reads a file written by a test: the record and every row.
Bytes ReadBack(const std::string& path, FltFileInfo* r) {
  *r = MakeInfo(path, FLT_TYPE_SUN);
  // The request says FLT_TYPE_SUN for byte-encoded files too; the call puts the coding it finds
  // into the record, which the round trip relies on when it compares r.type.
  EXPECT_EQ(FltGetFileInfo(r), 0);
  return ReadRows(r);
}

// Parameters are the record's type, the bits per pixel and the width, in that order.
class SunRoundTrip : public ::testing::TestWithParam<std::tuple<int, int, uint32_t>> {};

TEST_P(SunRoundTrip, RowsAndPaletteComeBack) {
  const auto [type, bits, width] = GetParam();
  ScratchDir dir;
  const uint32_t height = 9;
  const Bytes rows = PatternRows(width, height, bits);
  FltFileInfo w = SunInfo(dir.File("a.ras"), type, width, height, bits);
  ASSERT_EQ(WriteRows(w, rows), 0);
  FltFileInfo r;
  Bytes back = ReadBack(w.path, &r);
  EXPECT_EQ(r.type, type);
  EXPECT_EQ(r.bitCount, bits);
  EXPECT_EQ(r.width, width);
  EXPECT_EQ(r.height, height);
  EXPECT_EQ(r.pageCount, 1);
  EXPECT_EQ(back, rows);
  // The comparison takes in all four bytes of the 256 entries. Only 8-bit files store this
  // palette: a 1-bit file has a two-entry map and a 24-bit file none.
  if (bits == 8) {
    EXPECT_EQ(std::memcmp(r.palette, w.palette, sizeof r.palette), 0);
  }
  const Bytes file = ReadAll(w.path);
  // Stored rows are padded to 16 bits: 37 pixels at 1 bit give (37 + 15) / 16 * 2 = 6 bytes, 7
  // pixels at 24 bits give 22.
  const uint64_t stored = (uint64_t{width} * bits + 15) / 16 * 2;
  // The word at offset 16 is the length of the image data. What precedes the data is the 32-byte
  // header plus the map: 6 bytes for two entries, 768 for 256, nothing at 24 bits.
  EXPECT_EQ(plat::ReadBE32(&file[16]), file.size() - (bits == 1 ? 38 : bits == 8 ? 800 : 32));
  // Only standard rows have a size that follows from the dimensions; the byte encoding's size
  // depends on the pixels. The word at offset 28 is the map length.
  if (type == FLT_TYPE_SUN) {
    EXPECT_EQ(file.size() - 32 - plat::ReadBE32(&file[28]), stored * height);
  }
}

// There is no byte-encoded 24-bit case because the writer refuses that pair. The widths mix rows
// with and without a pad byte, and 700 is longer than the 256 copies one run code can hold.
INSTANTIATE_TEST_SUITE_P(Depths, SunRoundTrip,
                         ::testing::Values(std::make_tuple(FLT_TYPE_SUN, 1, 1u), std::make_tuple(FLT_TYPE_SUN, 1, 37u),
                                           std::make_tuple(FLT_TYPE_SUN, 8, 13u), std::make_tuple(FLT_TYPE_SUN, 24, 7u),
                                           std::make_tuple(FLT_TYPE_SUN_RLE, 1, 8u), std::make_tuple(FLT_TYPE_SUN_RLE, 1, 301u),
                                           std::make_tuple(FLT_TYPE_SUN_RLE, 8, 1u), std::make_tuple(FLT_TYPE_SUN_RLE, 8, 700u)));

// A run is coded as 0x80, copies minus one, value. The 300 equal bytes become 256 (0xFF + 1) and
// 44 (0x2B + 1). Pairs such as 7, 7 stay literal, since a code takes three bytes, while a lone
// 0x80 must be escaped as 0x80, 0x00.
TEST(SunTest, StoredRowsAndTheByteEncoding) {
  ScratchDir dir;
  struct Case {
    int type, bits;
    uint32_t width;
    Bytes row;
    Bytes stored;  // the image data of one row
  } cases[] = {
      {FLT_TYPE_SUN, 1, 8, {0xA5}, {0xA5, 0xA5}},                   // a pad byte equal to the row's last
      {FLT_TYPE_SUN, 1, 10, {0xA5, 0xC0}, {0xA5, 0xC0}},            // no pad byte
      {FLT_TYPE_SUN_RLE, 8, 2, {0x80, 0x41}, {0x80, 0x00, 0x41}},    // a single 0x80
      {FLT_TYPE_SUN_RLE, 8, 3, {0x80, 0x80, 0x80}, {0x80, 0x03, 0x80}},  // and its pad copy
      {FLT_TYPE_SUN_RLE, 8, 4, {7, 7, 9, 9}, {7, 7, 9, 9}},
      {FLT_TYPE_SUN_RLE, 8, 300, Bytes(300, 0x41), {0x80, 0xFF, 0x41, 0x80, 0x2B, 0x41}},
  };
  for (const Case& c : cases) {
    FltFileInfo w = SunInfo(dir.File("s.ras"), c.type, c.width, 1, c.bits);
    ASSERT_EQ(WriteRows(w, c.row), 0);
    const Bytes file = ReadAll(w.path);
    const size_t start = c.bits == 1 ? 38 : 800;
    EXPECT_EQ(Bytes(file.begin() + start, file.end()), c.stored) << c.width;
    FltFileInfo r;
    EXPECT_EQ(ReadBack(w.path, &r), c.row);
  }
}

// The decoder has to keep an unfinished run between rows: 0x80, 0x09, 0x55 stands for ten copies,
// of which the first row takes four and the second four more.
TEST(SunTest, RunsGoOnAcrossRowsAndEndWithTheImage) {
  ScratchDir dir;
  const std::string path = dir.File("r.ras");
  // Eight copies of 0x55 cover both 4-byte rows; the run's rest and later bytes are not read.
  WriteAll(path, SunFile(4, 2, 8, 2, {}, {0x80, 0x09, 0x55, 0x11}));
  FltFileInfo r;
  EXPECT_EQ(ReadBack(path, &r), Bytes(8, 0x55));
  // The data end inside the second row.
  WriteAll(path, SunFile(4, 2, 8, 2, {}, {0x80, 0x04, 0x55}));
  r = MakeInfo(path, FLT_TYPE_SUN);
  FLTHANDLE h = FltOpenFile(&r);
  ASSERT_NE(h, nullptr);
  Bytes rows(8);
  unsigned done = 0;
  // The code gives five copies: four complete the first row and one starts the second. The read
  // fails, yet done still counts the whole row that was delivered.
  EXPECT_EQ(FltReadFile(h, rows.data(), 2, &done), FLT_ERR_READ);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
}

// In a 1-bit file the map decides the polarity. Rows are delivered as if entry 0 were white, so a
// map with black first inverts the bits and 0x0F arrives as 0xF0.
TEST(SunTest, ColourMapsAndPolarity) {
  ScratchDir dir;
  const std::string path = dir.File("m.ras");
  // Maps are stored as planes, all reds, then all greens, then all blues. Each two-byte group here
  // is one channel of entries 0 and 1.
  const Bytes blackFirst = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF}, whiteFirst = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
  struct Case {
    uint32_t type;
    Bytes map;
    Bytes data;
    uint8_t expected;
  } cases[] = {
      {2, blackFirst, {0x0F, 0x0F}, 0xF0},  // byte-encoded, black first: turned
      {1, blackFirst, {0x0F, 0x0F}, 0xF0},  // standard with the same map: turned as well
      {1, whiteFirst, {0x0F, 0x0F}, 0x0F},
      {1, {}, {0x0F, 0x0F}, 0x0F},  // no map: as stored
  };
  for (const Case& c : cases) {
    WriteAll(path, SunFile(8, 1, 1, c.type, c.map, c.data));
    FltFileInfo r;
    EXPECT_EQ(ReadBack(path, &r), Bytes{c.expected}) << c.type << " " << c.map.size();
  }
  // An 8-bit map of fewer entries fills those; a type-3 24-bit file arrives blue, green, red.
  WriteAll(path, SunFile(2, 1, 8, 1, {10, 11, 20, 21, 30, 31}, {0, 1}));
  FltFileInfo r;
  EXPECT_EQ(ReadBack(path, &r), (Bytes{0, 1}));
  // With two entries per plane, entry 1 takes the second byte of each: 11, 21 and 31.
  EXPECT_EQ(r.palette[1].red, 11);
  EXPECT_EQ(r.palette[1].green, 21);
  EXPECT_EQ(r.palette[1].blue, 31);
  EXPECT_EQ(uint32_t{r.colorCount}, 0u);
  WriteAll(path, SunFile(1, 1, 24, 3, {}, {1, 2, 3, 0}));
  // The fourth data byte is padding for the odd three-byte row. Type 3 stores red first, so 1, 2,
  // 3 comes back reversed, and the record still reports FLT_TYPE_SUN.
  EXPECT_EQ(ReadBack(path, &r), (Bytes{3, 2, 1}));
  EXPECT_EQ(r.type, FLT_TYPE_SUN);
}

// A file that ends inside its colour map.
Bytes ShortMap() {
  // The header promises 768 map bytes, but after the cut only 100 - 32 = 68 remain.
  Bytes f = SunFile(1, 1, 8, 1, Bytes(768, 0), {});
  f.resize(100);
  return f;
}

// Malformed headers, unsupported depths and truncated files have separate error codes. In the
// stride case the row needs 0xB0000000 * 3 = 8858370048 bytes; in 32-bit arithmetic that would
// wrap to 268435456 and look plausible.
TEST(SunTest, BadHeaders) {
  ScratchDir dir;
  const std::string path = dir.File("h.ras");
  const Bytes row = {0, 0};
  struct Case {
    Bytes file;
    int error;
  } cases[] = {
      {SunFile(0, 1, 1, 1, {}, row), FLT_ERR_HEADER},
      {SunFile(1, 0, 1, 1, {}, row), FLT_ERR_HEADER},
      {SunFile(1, 1, 4, 1, {}, row), FLT_ERR_UNSUPPORTED},
      {SunFile(1, 1, 32, 1, {}, row), FLT_ERR_HEADER},
      {SunFile(1, 1, 1, 4, {}, row), FLT_ERR_HEADER},
      {SunFile(1, 1, 8, 1, Bytes(900, 0), row), FLT_ERR_HEADER},  // 300 entries
      {SunFile(1, 1, 8, 1, Bytes(10, 0), row), FLT_ERR_HEADER},   // not three equal parts
      {SunFile(0xB0000000u, 1, 24, 1, {}, row), FLT_ERR_HEADER},  // a stride past 32 bits
      {Bytes(20, 0x59), FLT_ERR_READ},
      {ShortMap(), FLT_ERR_READ},
  };
  for (const Case& c : cases) {
    WriteAll(path, c.file);
    FltFileInfo r = MakeInfo(path, FLT_TYPE_SUN);
    EXPECT_EQ(FltGetFileInfo(&r), c.error);
    // Callers may look at either the return value or the record, so both must carry the same code.
    EXPECT_EQ(r.error, c.error);
  }
  // This file is long enough for a full header, so only the magic can cause the error, unlike the
  // 20-byte case above.
  Bytes wrongMagic = SunFile(1, 1, 1, 1, {}, row);
  wrongMagic[0] = 0;
  WriteAll(path, wrongMagic);
  FltFileInfo r = MakeInfo(path, FLT_TYPE_SUN);
  EXPECT_EQ(FltGetFileInfo(&r), FLT_ERR_HEADER);
}

// Refusals must come from FltOpenFile itself, before any file appears at the path. The second half
// declares ten rows and commits after five, so the height in the header has to be the number of
// rows written.
TEST(SunTest, WriterRefusalsAndEarlyCommit) {
  ScratchDir dir;
  struct Case {
    int type, bits;
    uint32_t width;
    int error;
  } cases[] = {{FLT_TYPE_SUN_RLE, 24, 4, FLT_ERR_PARAM}, {FLT_TYPE_SUN, 4, 4, FLT_ERR_UNSUPPORTED},
               {FLT_TYPE_SUN, 8, 0, FLT_ERR_PARAM}};
  for (const Case& c : cases) {
    FltFileInfo w = SunInfo(dir.File("w.ras"), c.type, c.width, 4, c.bits);
    EXPECT_EQ(FltOpenFile(&w), nullptr);
    EXPECT_EQ(w.error, c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("w.ras")));
  for (int type : {FLT_TYPE_SUN, FLT_TYPE_SUN_RLE}) {
    const Bytes rows = PatternRows(50, 5, 8);
    FltFileInfo w = SunInfo(dir.File("e.ras"), type, 50, 10, 8);
    ASSERT_EQ(WritePartial(w, rows, 5), 0);
    FltFileInfo r;
    EXPECT_EQ(ReadBack(w.path, &r), rows);
    EXPECT_EQ(r.height, 5u);
    // An abandoned write leaves the old file.
    FLTHANDLE h = FltOpenFile(&w);
    ASSERT_NE(h, nullptr);
    unsigned done = 0;
    // The row goes in without an error, but closing with 0 discards it. The writer must therefore
    // not touch the existing file before a commit.
    EXPECT_EQ(FltWriteFile(h, rows.data(), 1, &done), 0);
    EXPECT_EQ(FltCloseFile(h, 0), 0);
    EXPECT_EQ(ReadBack(w.path, &r), rows);
  }
}

// Peers: netpbm's pnmtorast and rasttopnm, and ImageMagick, both ways.
TEST(SunPeerTest, NetpbmFilesReadAndOursAreRead) {
  if (!ToolInstalled("pnmtorast") || !ToolInstalled("rasttopnm")) GTEST_SKIP() << "netpbm is not installed";
  ScratchDir dir;
  struct Source {
    std::string name;
    std::string pnm;
  };
  // An odd width makes 24-bit rows of 183 bytes, so the peer's pad byte has to be skipped.
  RgbImage colour{61, 7, {}};
  for (uint32_t i = 0; i < 61 * 7 * 3; ++i) colour.rgb.push_back(static_cast<uint8_t>(i * 7 + i / 40));
  RgbImage grey{33, 5, {}};
  // The grey value is repeated for the three channels, because the comparison below is made in
  // RGB.
  for (uint32_t i = 0; i < 33 * 5; ++i) grey.rgb.insert(grey.rgb.end(), 3, static_cast<uint8_t>(i % 7 * 30));
  // pnmtorast drops a last partial byte of 1-bit rows: a width of whole bytes.
  const Bytes bilevel = PatternRows(48, 8, 1);
  const Source sources[] = {{"c.ppm", MakePnm(colour, false)}, {"g.pgm", MakePnm(grey, true)},
                            {"b.pbm", MakePbm(48, 8, bilevel)}};
  for (const Source& s : sources) {
    WriteAll(dir.File(s.name), Bytes(s.pnm.begin(), s.pnm.end()));
    RgbImage source;
    ASSERT_TRUE(ParsePnm(s.pnm, &source));
    for (const char* option : {"-standard", "-rle"}) {
      std::string ras;
      ASSERT_TRUE(RunTool({"pnmtorast", option, dir.File(s.name)}, &ras));
      WriteAll(dir.File("p.ras"), Bytes(ras.begin(), ras.end()));
      FltFileInfo r;
      const Bytes rows = ReadBack(dir.File("p.ras"), &r);
      // Comparing colours instead of raw rows leaves the peer free to choose its own depth, map
      // and polarity.
      EXPECT_EQ(RowsToRgb(r, rows).rgb, source.rgb) << s.name << " " << option;
    }
  }
  // The other direction covers only type and depth pairs the writer accepts, hence no byte-encoded
  // 24-bit file.
  for (auto [type, bits] : {std::pair{FLT_TYPE_SUN, 24}, std::pair{FLT_TYPE_SUN, 1}, std::pair{FLT_TYPE_SUN_RLE, 8},
                            std::pair{FLT_TYPE_SUN_RLE, 1}}) {
    const Bytes rows = PatternRows(77, 9, bits);
    FltFileInfo w = SunInfo(dir.File("o.ras"), type, 77, 9, bits);
    ASSERT_EQ(WriteRows(w, rows), 0);
    std::string pnm;
    ASSERT_TRUE(RunTool({"rasttopnm", w.path}, &pnm));
    RgbImage peer;
    ASSERT_TRUE(ParsePnm(pnm, &peer));
    // The expected colours come from the record that was written, so a wrong map in the file shows
    // up as well as wrong pixels.
    EXPECT_EQ(peer.rgb, RowsToRgb(w, rows).rgb) << type << " " << bits;
  }
}

TEST(SunPeerTest, ImageMagickReadsOurByteEncodedFile) {
  if (!ToolInstalled("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  ScratchDir dir;
  const Bytes rows = PatternRows(70, 11, 8);
  FltFileInfo w = SunInfo(dir.File("m.ras"), FLT_TYPE_SUN_RLE, 70, 11, 8);
  ASSERT_EQ(WriteRows(w, rows), 0);
  std::string ppm;
  // The "sun:" prefix names the input format outright, and the depth option keeps the PPM samples
  // at 8 bits for the parser.
  ASSERT_TRUE(RunTool({"convert", "sun:" + std::string(w.path), "-depth", "8", "ppm:-"}, &ppm));
  RgbImage peer;
  ASSERT_TRUE(ParsePnm(ppm, &peer));
  EXPECT_EQ(peer.rgb, RowsToRgb(w, rows).rgb);
}

}  // namespace
}  // namespace flt::test

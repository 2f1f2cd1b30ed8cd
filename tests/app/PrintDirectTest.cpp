// Raw plotter output taken apart again: headers byte for byte, rows decoded with the codecs (and
// PackBits rows by tiffcp as TIFF strips), grey and colour planes against error diffusion of the
// separations as the formulas give them, cancels and failed writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/KeldaStrings.h"
#include "image/PackBitsComp.h"
#include "image/VelComp.h"
#include "imageops/ErrorDiffusion.h"
#include "platform/core/StringTable.h"
#include "platform/ui/Pump.h"
#include "platform/print/test/FakePrintSystem.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PrintTestSupport.h"
#include "tests/platform/TestFolder.h"
#include "tests/platform/print/PrintScheduler.h"

namespace {

using apptest::PrintOne;
using apptest::ScopedPrintOptions;
using plat::test::FakePrintSystem;

// A fake print system whose one destination, plotter, is the default printer, so a test can read
// the raw job bytes from memory.
struct Fixture : apptest::PrintFixture {
  Fixture() : PrintFixture({FakePrintSystem::Make("plotter", true)}) {}
  // at() throws when no job was started, so a test that printed nothing fails here instead of
  // reading past the end of an empty list.
  const std::string& Bytes() { return fake.jobs.at(0).bytes; }
};

// A 1-bit image with a pattern that changes along and across rows.
std::unique_ptr<img::CDib> Pattern(int w, int h) {
  // The divisor runs from 1 to 7 with y, so the run lengths change from row to row. In row 2 it is
  // 3, which sets pixels 3 to 5, 12 to 14 and so on, and the diagonal adds pixel 2.
  return apptest::MonoWhere(w, h, [](int x, int y) { return (x / (1 + y % 7) + y) % 3 == 0 || x == y; });
}

std::vector<std::vector<BYTE>> RowsOf(img::CDib& dib, size_t rowBytes) {
  std::vector<std::vector<BYTE>> rows = apptest::Rows(dib);
  // Printed rows carry no padding, so whatever an image row holds past the printed width is
  // dropped before the two are compared.
  for (auto& r : rows) r.resize(rowBytes);
  return rows;
}

// The language-0 rows after `header`: per row the planes, each its escape and PackBits bytes.
struct PclRows {
  std::vector<std::vector<std::vector<BYTE>>> rows;  // [row][plane]
  std::vector<std::string> packed;                   // each plane's packed bytes, in order
  std::string rest;                                  // what follows the last row
};

// `at` must lie past the header, because the header's own compression command also starts with ESC
// *b. The loop ends at the first bytes that are not a row escape; the language-0 trailer starts
// with ESC *r and so lands in `rest`.
PclRows ParsePcl(const std::string& bytes, size_t at, size_t rowBytes, int planes) {
  PclRows out;
  while (bytes.compare(at, 3, "\33*b") == 0) {
    std::vector<std::vector<BYTE>> row;
    for (int p = 0; p < planes; ++p) {
      EXPECT_EQ(bytes.compare(at, 3, "\33*b"), 0);
      // The digits between the escape and the letter give the number of packed bytes. Those bytes
      // may hold any value, even a V, a W or an escape, so the parser steps over them by count and
      // doesn't search for the next row.
      size_t end = bytes.find_first_of("VW", at + 3);
      EXPECT_NE(end, std::string::npos);
      // V announces a plane with more to follow in the same row and W the last one. With four
      // planes the letters are V, V, V, W; with one plane each row has just W.
      EXPECT_EQ(bytes[end], p + 1 < planes ? 'V' : 'W') << "plane " << p;
      const size_t n = std::stoul(bytes.substr(at + 3, end - at - 3));
      const std::string packed = bytes.substr(end + 1, n);
      std::vector<BYTE> plane(rowBytes);
      // Each plane must unpack to exactly one full row, so a row packed too short fails here even
      // if the bytes it does give are right.
      EXPECT_EQ(img::CPackBitsComp::Decode(plane.data(), rowBytes, reinterpret_cast<const BYTE*>(packed.data()), n),
                int64_t(rowBytes));
      out.packed.push_back(packed);
      row.push_back(plane);
      at = end + 1 + n;
    }
    out.rows.push_back(row);
  }
  out.rest = bytes.substr(at);
  return out;
}

// Rows of the maker's protocol after a header of `headerSize` bytes, decoded as one block.
std::vector<std::vector<BYTE>> ParseRaster(const std::string& bytes, size_t headerSize, size_t trailerSize,
                                           int rows, size_t rowBytes) {
  // The codec reads the row count, the bits per row and the coded rows from one block. The four
  // size bytes are therefore put in front of the printed rows, high byte first, and the print
  // header and trailer are cut away. The count has 16 bits here, so `rows` must stay below 65536.
  std::string block;
  block.push_back(char(rows >> 8));
  block.push_back(char(rows));
  // The block's row length in bits is 16 bits wide: a row of 8192 bytes is given as 65535 bits.
  const size_t bits = std::min<size_t>(rowBytes * 8, 0xFFFF);
  block.push_back(char(bits >> 8));
  block.push_back(char(bits));
  block += bytes.substr(headerSize, bytes.size() - headerSize - trailerSize);
  block.push_back(2);
  std::vector<BYTE> all(size_t(rows) * rowBytes);
  img::CVelComp codec;
  // The arguments describe the whole buffer: for 8192-byte rows they say 65536 bits while the
  // block itself says 65535.
  EXPECT_EQ(codec.Decompress(all.data(), reinterpret_cast<const BYTE*>(block.data()), rows, int(rowBytes * 8),
                             int(rowBytes), int64_t(block.size())),
            1);
  std::vector<std::vector<BYTE>> out;
  for (int y = 0; y < rows; ++y) out.emplace_back(all.begin() + int64_t(y * rowBytes), all.begin() + int64_t((y + 1) * rowBytes));
  return out;
}

// The length is given because the data holds zero bytes, at which a plain literal would end. Five
// bytes of command, whose 6 announces six data bytes, make 11.
std::string Configure() { return std::string("\x1B*v6W\0\0\1\1\1\1", 11); }

TEST(PrintDirect, BilevelInLanguage0HeaderRowsAndTrailer) {
  Fixture f;
  // The arguments are the scale mode, the percentage, raw output instead of drawn pages, centring
  // and the raw language.
  ScopedPrintOptions options(0, 100, TRUE, FALSE, 0);
  auto image = Pattern(9600, 40);
  ASSERT_TRUE(PrintOne(f.h, *image, 400, "plotter").printed);
  // INPS takes length, then width, in plotter units of 1016 an inch, rounded down: 40 rows at 400
  // dpi give 40 * 1016 / 400 = 101, and 9600 pixels give 24384.
  const std::string header = "\33E\33%0BBP4,1INPS101,24384;\33%0A\33*t400R\33*r9600S\33*r40T" + Configure() + "\33*b2M\33*r0A";
  ASSERT_EQ(f.Bytes().substr(0, header.size()), header);
  // 9600 pixels of one bit are 1200 bytes a row.
  PclRows rows = ParsePcl(f.Bytes(), header.size(), 1200, 1);
  EXPECT_EQ(rows.rest, "\33*rC\33%0BPG;");
  auto expected = RowsOf(*image, 1200);
  ASSERT_EQ(rows.rows.size(), expected.size());
  for (size_t y = 0; y < expected.size(); ++y) EXPECT_EQ(rows.rows[y][0], expected[y]) << "row " << y;
  EXPECT_TRUE(f.fake.jobs[0].finished);
  EXPECT_EQ(f.fake.jobs[0].title, "page.tif");
  // One write for the header, one a row, one for the trailer.
  EXPECT_EQ(f.fake.jobs[0].writes, 42);
  EXPECT_TRUE(f.h.Prompts().empty());

  // The same rows as strips of a PackBits TIFF, decoded by tiffcp.
  TestFolder folder;
  // The TIFF is little-endian: II, the number 42 (the asterisk) and a zero byte, which is why the
  // literal needs its length.
  std::string tiff("II*\0", 4);
  auto u16 = [](std::string& s, unsigned v) { s.push_back(char(v)); s.push_back(char(v >> 8)); };
  auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF); u16(s, v >> 16); };
  const uint32_t n = uint32_t(rows.packed.size());
  u32(tiff, 8);
  const int entries = 9;
  // The 8-byte header, the 2-byte entry count, nine 12-byte entries and the 4-byte link to a next
  // directory end at 122. With 40 rows the strip offsets start there, the strip sizes at 282 and
  // the packed data at 442.
  const uint32_t after = 8 + 2 + entries * 12 + 4;
  const uint32_t offsets = after, counts = after + 4 * n, data = after + 8 * n;
  std::string ifd;
  u16(ifd, entries);
  auto entry = [&](unsigned tag, unsigned type, uint32_t count, uint32_t value) {
    u16(ifd, tag); u16(ifd, type); u32(ifd, count); u32(ifd, value);
  };
  // TIFF wants the entries in ascending order of tag.
  entry(256, 4, 1, 9600);
  entry(257, 4, 1, n);
  entry(258, 3, 1, 1);
  // 32773 is the TIFF number for PackBits.
  entry(259, 3, 1, 32773);
  entry(262, 3, 1, 0);  // white is zero: ink bits as they are
  // An entry's value field holds the values themselves if they fit in four bytes, else their place
  // in the file. This one and the strip sizes rely on n being above 1.
  entry(273, 4, n, offsets);
  // One row a strip, so each printed row is decoded on its own and a packed run can't cross into
  // the next.
  entry(278, 4, 1, 1);
  entry(279, 4, n, counts);
  entry(284, 3, 1, 1);
  u32(ifd, 0);
  tiff += ifd;
  // Strip positions count from the start of the file and grow by each packed size, in the order in
  // which the strips are appended below.
  uint32_t at = data;
  for (const auto& p : rows.packed) { u32(tiff, at); at += uint32_t(p.size()); }
  for (const auto& p : rows.packed) u32(tiff, uint32_t(p.size()));
  for (const auto& p : rows.packed) tiff += p;
  std::ofstream(folder.path() / "rows.tif", std::ios::binary) << tiff;
  ASSERT_TRUE(kelda::test::PrintScheduler::Run({"tiffcp", "-c", "none", (folder.path() / "rows.tif").string(),
                                                (folder.path() / "plain.tif").string()}));
  const std::string plain = kelda::test::PrintScheduler::Read(folder.path() / "plain.tif");
  std::string want;
  for (const auto& r : expected) want.append(r.begin(), r.end());
  // The rows must follow each other without a gap, but may start anywhere, as the place tiffcp
  // gives them in its output doesn't matter.
  EXPECT_NE(plain.find(want), std::string::npos);
}

TEST(PrintDirect, Language0RasterHeightOnlyBelow32768Rows) {
  // The two sides of the limit: at 32767 rows the raster height command is present, at 32768 it is
  // left out, while the plot length in the INPS command is given for both.
  for (int rows : {32767, 32768}) {
    Fixture f;
    ScopedPrintOptions options(0, 100, TRUE, FALSE, 0);
    auto image = apptest::Mono(16, rows);
    ASSERT_TRUE(PrintOne(f.h, *image, 400, "plotter").printed);
    const std::string raster = "\33*r" + std::to_string(rows) + "T";
    EXPECT_EQ(f.Bytes().find(raster) != std::string::npos, rows == 32767) << rows;
    const std::string start = "\33E\33%0BBP4,1INPS" + std::to_string(rows * 1016 / 400) + ",40;";
    EXPECT_EQ(f.Bytes().compare(0, start.size(), start), 0) << rows;
  }
}

TEST(PrintDirect, RasterProtocolHeadersRowsAndTrailers) {
  struct Case {
    int language, rows;
    std::string header;
  };
  // Two bytes, high byte first: 70 becomes 00 46.
  auto be16 = [](int v) { return std::string{char(v >> 8), char(v)}; };
  // Language 1 normally has a 20-byte header that names rows and width twice. 65536 rows don't fit
  // in 16 bits, so the row field is 0 and the count follows as the four bytes 0, 1, 0, 0. The
  // literals with zero bytes need their lengths.
  const std::vector<Case> cases = {
      {1, 70, std::string("VELTRANE\1\x08", 10) + be16(70) + be16(64) + be16(0) + be16(70) + be16(64)},
      {1, 65535, std::string("VELTRANE\1\x08", 10) + be16(65535) + be16(64) + be16(0) + be16(65535) + be16(64)},
      {1, 65536, std::string("VELTRANE\1\x08", 10) + be16(0) + be16(64) + std::string("\0\x0C\x04\0\0\xFF\x02\0\0\0", 10) +
                     std::string("\0\1\0\0", 4) + be16(0) + be16(64)},
      {2, 70, std::string("\xA0\0\0\0\0\0\0\xA1\0\0\x46", 11) + be16(64) + std::string("\x0F\xA0\x08\0\xA2\x08\0\0\xA7\0\xFF", 11) +
                  be16(70) + be16(64)},
  };
  for (const Case& c : cases) {
    Fixture f;
    ScopedPrintOptions options(0, 100, TRUE, FALSE, c.language);
    auto image = c.rows < 1000 ? Pattern(64, c.rows) : apptest::Mono(64, c.rows, 0x5A);
    ASSERT_TRUE(PrintOne(f.h, *image, 300, "plotter").printed);
    const std::string& bytes = f.Bytes();
    ASSERT_EQ(bytes.substr(0, c.header.size()), c.header) << c.language << " " << c.rows;
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape before it.
    const std::string trailer = c.language == 1 ? "F0," : std::string("\xA8" "END\r\0", 6);
    ASSERT_EQ(bytes.substr(bytes.size() - trailer.size()), trailer);
    // ParseRaster's block can't express 65536 rows, so for that case just the header and the
    // trailer are compared.
    if (c.rows < 65536) {
      auto rows = ParseRaster(bytes, c.header.size(), trailer.size(), c.rows, 8);
      EXPECT_EQ(rows, RowsOf(*image, 8)) << c.language << " " << c.rows;
    }
  }
}

TEST(PrintDirect, RowsWiderThan65535PixelsAreCut) {
  for (int language : {0, 1}) {
    Fixture f;
    ScopedPrintOptions options(0, 100, TRUE, FALSE, language);
    auto image = apptest::Mono(70000, 2, 0xFF);
    ASSERT_TRUE(PrintOne(f.h, *image, 400, "plotter").printed);
    if (language == 0) {
      EXPECT_NE(f.Bytes().find("\33*r65535S"), std::string::npos);
      // The raster start command is five bytes long, and the rows begin right after it.
      const size_t header = f.Bytes().find("\33*r0A") + 5;
      // 65535 pixels need 8192 bytes, the last of which holds seven pixels and one unused low bit.
      PclRows rows = ParsePcl(f.Bytes(), header, 8192, 1);
      ASSERT_EQ(rows.rows.size(), 2u);
      // The 65536th pixel of the last byte is not sent.
      EXPECT_EQ(rows.rows[0][0].back(), 0xFE);
    } else {
      // The width follows the ten opening bytes and the two of the row count.
      EXPECT_EQ(f.Bytes().substr(12, 2), std::string("\xFF\xFF", 2));
      auto rows = ParseRaster(f.Bytes(), 20, 3, 2, 8192);
      EXPECT_EQ(rows[1].back(), 0xFE);
      EXPECT_EQ(rows[1][0], 0xFF);
    }
  }
}

// The ink of a grey palette entry and error diffusion of it, as the plotter output must give.
std::vector<std::vector<BYTE>> Diffused(const std::vector<std::vector<BYTE>>& inkRows, int width, const BYTE* table,
                                        int entries, int threshold) {
  // Error diffusion carries the rounding error of a line into the next, so rows must be fed from
  // the top and each plane needs an engine of its own.
  imgops::CErrorDiffusion engine;
  imgops::ConvertDepthInfo info;
  info.height = int(inkRows.size());
  info.width = width;
  // Callers pass a null table with no entries when the rows already hold ink.
  info.greyTable = table;
  info.bitsPerPixel = 8;
  info.paletteEntries = entries;
  info.threshold = threshold;
  EXPECT_TRUE(engine.Init(&info));
  std::vector<std::vector<BYTE>> out;
  for (const auto& row : inkRows) {
    // The engine gets one byte more than the row needs, and it is cut off again before the
    // comparison: for 100 pixels, 14 bytes and then 13.
    std::vector<BYTE> bits(size_t((width + 7) / 8) + 1);
    engine.ConvertLine(bits.data(), row.data());
    bits.resize(size_t((width + 7) / 8));
    out.push_back(bits);
  }
  return out;
}

TEST(PrintDirect, GreyIsOnePlaneOfDiffusedInkWithTheConfigureBytes) {
  Fixture f;
  ScopedPrintOptions options(0, 100, TRUE, FALSE, 0);
  const int w = 100, h = 30;
  auto image = apptest::Grey(w, h, [](int x, int y) { return (x * 5 + y * 11) % 256; });
  ASSERT_TRUE(PrintOne(f.h, *image, 200, "plotter").printed);
  const size_t header = f.Bytes().find(Configure());
  ASSERT_NE(header, std::string::npos);
  PclRows rows = ParsePcl(f.Bytes(), header + 11 + std::string("\33*b2M\33*r0A").size(), 13, 1);
  BYTE table[256];
  // The weights 2, 9 and 5 add up to 16, so for a grey entry the result is simply 255 - i.
  for (int i = 0; i < 256; ++i) table[i] = BYTE(255 - ((2 * i + 9 * i + 5 * i) >> 4));
  std::vector<std::vector<BYTE>> source = apptest::Rows(*image);
  auto want = Diffused(source, w, table, 256, 0);
  ASSERT_EQ(rows.rows.size(), want.size());
  for (size_t y = 0; y < want.size(); ++y) EXPECT_EQ(rows.rows[y][0], want[y]) << y;
}

TEST(PrintDirect, ColourIsFourPlanesInLanguage0AndOneInLanguage1) {
  const int w = 64, h = 20;
  auto image = std::make_unique<img::CDib24Bpp>();
  ASSERT_EQ(image->Create(w, h, nullptr, 0, 0, 0, 0, 0, 0), 1);
  std::vector<std::vector<BYTE>> bgr;
  for (int y = 0; y < h; ++y) {
    // WriteLines gets rows of the full stride, with zeros in the padding. The largest samples are
    // 252, 228 and 246, so none wraps.
    std::vector<BYTE> row(size_t(image->GetLineStride()), 0);
    for (int x = 0; x < w; ++x) {
      row[size_t(3 * x)] = BYTE(x * 4);
      row[size_t(3 * x + 1)] = BYTE(y * 12);
      row[size_t(3 * x + 2)] = BYTE((x + y) * 3);
    }
    bgr.push_back(row);
    ASSERT_EQ(image->WriteLines(row.data(), 1), 1);
  }
  image->EndAccess(1);

  std::vector<std::vector<BYTE>> planes[4], grey;
  for (const auto& row : bgr) {
    std::vector<BYTE> p[4], g(w);
    for (auto& v : p) v.resize(w);
    for (int x = 0; x < w; ++x) {
      const int b = row[size_t(3 * x)], gr = row[size_t(3 * x + 1)], r = row[size_t(3 * x + 2)];
      // The black plane is what the brightest channel lacks to 255, and each colour plane what its
      // channel lacks to the brightest. For x = 10, y = 5 the channels are b 40, g 60, r 45,
      // giving planes 195, 15, 0, 20 and grey ink 255 - (845 >> 4) = 203.
      const int m = std::max({r, gr, b});
      p[0][size_t(x)] = BYTE(255 - m);
      p[1][size_t(x)] = BYTE(m - r);
      p[2][size_t(x)] = BYTE(m - gr);
      p[3][size_t(x)] = BYTE(m - b);
      g[size_t(x)] = BYTE(255 - ((2 * b + 9 * gr + 5 * r) >> 4));
    }
    for (int i = 0; i < 4; ++i) planes[i].push_back(p[i]);
    grey.push_back(g);
  }
  {
    Fixture f;
    ScopedPrintOptions options(0, 100, TRUE, FALSE, 0);
    ASSERT_TRUE(PrintOne(f.h, *image, 300, "plotter").printed);
    // 20 rows at 300 dpi give a length of 67 and 64 pixels a width of 216. Colour has the plane
    // count command -4U in place of the configure bytes.
    const std::string header = "\33E\33%0BBP4,1INPS67,216;\33%0A\33*t300R\33*r64S\33*r20T\33*b2M\33*r-4U\33*r0A";
    ASSERT_EQ(f.Bytes().substr(0, header.size()), header);
    PclRows rows = ParsePcl(f.Bytes(), header.size(), 8, 4);
    ASSERT_EQ(rows.rows.size(), size_t(h));
    for (int i = 0; i < 4; ++i) {
      // The planes are diffused separately, so no error passes from one ink to another.
      auto want = Diffused(planes[i], w, nullptr, 0, 127);
      for (int y = 0; y < h; ++y) EXPECT_EQ(rows.rows[size_t(y)][size_t(i)], want[size_t(y)]) << "plane " << i << " row " << y;
    }
  }
  {
    Fixture f;
    ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
    ASSERT_TRUE(PrintOne(f.h, *image, 300, "plotter").printed);
    auto rows = ParseRaster(f.Bytes(), 20, 3, h, 8);
    EXPECT_EQ(rows, Diffused(grey, w, nullptr, 0, 127));
  }
}

TEST(PrintDirect, CancelSendsNoTrailerAndAShortWriteReports1174Once) {
  {
    Fixture f;
    ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
    f.fake.afterWrite = [](plat::test::FakeRawJob& job) {
      // The abort is raised from within the fifth write, so a sixth would show that the job had
      // gone on after the cancel.
      if (job.writes == 5) ui::SetUserAbort(true);
    };
    auto image = Pattern(64, 50);
    apptest::JobResult r = PrintOne(f.h, *image, 400, "plotter");
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.printed);
    EXPECT_EQ(f.fake.jobs[0].writes, 5);
    EXPECT_TRUE(f.fake.jobs[0].cancelled);
    EXPECT_FALSE(f.fake.jobs[0].finished);
    // The user asked for the cancel, so it isn't reported as an error.
    EXPECT_TRUE(f.h.Prompts().empty());
  }
  {
    Fixture f;
    ScopedPrintOptions options(0, 100, TRUE, FALSE, 0);
    f.fake.shortWriteAt = 500;
    auto image = Pattern(640, 50);
    EXPECT_FALSE(PrintOne(f.h, *image, 400, "plotter").printed);
    ASSERT_EQ(f.h.Prompts().size(), 1u);
    EXPECT_EQ(f.h.Prompts().Last().text, "印刷できませんでした。");
    EXPECT_TRUE(f.fake.jobs[0].cancelled);
    // After a failed write the trailer must not follow either.
    EXPECT_EQ(f.Bytes().find("\33*rC"), std::string::npos);
  }
}

TEST(PrintDirect, IntoAFileAndLandscapeTurnsTheImage) {
  Fixture f;
  ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
  TestFolder folder;
  const std::string path = (folder.path() / "out.prn").string();
  auto image = Pattern(64, 32);
  ASSERT_TRUE(PrintOne(f.h, *image, 400, "plotter", path, true).printed);
  const std::string bytes = kelda::test::PrintScheduler::Read(path);
  // Turned: 32 pixels a row, 64 rows.
  EXPECT_EQ(bytes.substr(10, 4), std::string("\0\x40\0\x20", 4));
  // Output to a file must not reach the print system at all.
  EXPECT_TRUE(f.fake.jobs.empty());
  // A cancelled job into a file leaves none.
  const std::string gone = (folder.path() / "gone.prn").string();
  f.fake.afterWrite = nullptr;
  ui::test::Harness& h = f.h;
  h.printDialog = nullptr;
  {
    struct Abort {
      // The abort flag outlives the test. Clearing it in a destructor also covers an ASSERT that
      // returns early; otherwise the next job would start out cancelled.
      ~Abort() { ui::SetUserAbort(false); }
    } reset;
    // The header goes out, then Escape is pressed before the first row.
    auto big = Pattern(64, 32);
    ui::PrintInfo info;
    h.printDialog = [&](ui::PrintDialogData& pd) {
      pd.names = std::make_unique<plat::PrintNames>(f.fake.destinations[0].names);
      pd.mode = std::make_unique<plat::PrintMode>(f.fake.destinations[0].defaultMode);
      pd.printToFile = true;
      return ui::IDOK;
    };
    h.chooseFile = [&](ui::FileRequest& req) {
      // The proposed name is the document's with its extension replaced by prn.
      EXPECT_EQ(req.fileName, "page.prn");
      EXPECT_EQ(req.title, "ファイルへ出力");
      req.paths = {gone};
      return true;
    };
    kelda::CPrintDib job(&info, 1);
    ASSERT_EQ(job.DoPrintDialog("/tmp/page.tif", "page.tif", TRUE), 1);
    ASSERT_TRUE(job.StartPrinting(nullptr));
    // The flag is set after StartPrinting, so the cancel meets a job whose output file is already
    // chosen.
    ui::SetUserAbort(true);
    EXPECT_FALSE(job.PrintDib(big.get(), 400, 1));
    job.EndPrinting(FALSE);
  }
  EXPECT_FALSE(std::filesystem::exists(gone));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.path())) ++files;
  // The one file is out.prn; counting also catches a partial file left under another name.
  EXPECT_EQ(files, 1u);
}

TEST(PrintDirect, TheJobNameIsCutTo31ByCharactersNotBytes) {
  Fixture f;
  ScopedPrintOptions options(0, 100, TRUE, FALSE, 1);
  auto image = Pattern(64, 2);
  ui::PrintInfo info;
  f.h.printDialog = [&](ui::PrintDialogData& pd) {
    pd.names = std::make_unique<plat::PrintNames>(f.fake.destinations[0].names);
    return ui::IDOK;
  };
  kelda::CPrintDib job(&info, 1);
  ASSERT_EQ(job.DoPrintDialog("/tmp/x.tif", std::string(40, 'a'), TRUE), 1);
  EXPECT_EQ(job.m_strDocName, std::string(31, 'a'));
  // Two units each: fifteen of them fill 30, the sixteenth would pass 31.
  std::string wide;
  // Each of these characters takes three bytes in UTF-8, so a cut at 31 bytes would keep ten and
  // split the next.
  for (int i = 0; i < 20; ++i) wide += "図";
  ASSERT_EQ(job.DoPrintDialog("/tmp/x.tif", wide, TRUE), 1);
  std::string want;
  for (int i = 0; i < 15; ++i) want += "図";
  EXPECT_EQ(job.m_strDocName, want);
}

TEST(PrintDirect, OnThePrivateSchedulerTheJobArrivesAsOnTheFake) {
  auto image = Pattern(200, 30);
  std::string expected;
  {
    // The fake goes out of scope before the scheduler starts, so the second print can't end up in
    // it.
    Fixture f;
    ScopedPrintOptions options(0, 100, TRUE, FALSE, 0);
    ASSERT_TRUE(PrintOne(f.h, *image, 400, "plotter").printed);
    expected = f.Bytes();
  }
  kelda::test::PrintScheduler scheduler;
  ASSERT_TRUE(scheduler.Ok()) << scheduler.Log();
  ui::test::Harness h;
  ScopedPrintOptions options(0, 100, TRUE, FALSE, 0);
  ASSERT_TRUE(PrintOne(h, *image, 400, "plotter").printed);
  // The scheduler handles the job in its own time, so the test has to wait for the output to
  // appear.
  auto jobs = kelda::test::PrintScheduler::WaitForJobs(scheduler.RawOut(), 1);
  ASSERT_EQ(jobs.size(), 1u) << scheduler.Log();
  EXPECT_TRUE(jobs[0] == expected);
}

}  // namespace

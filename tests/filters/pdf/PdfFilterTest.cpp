// The PDF plug-in through the dispatcher: the checks on records and calls, the one-document rule,
// commit codes, and documents checked with the PDF tools (qpdf, pdftoppm, mutool, pdfimages,
// pdfinfo) and the decoders of the images they extract (djpeg, fax2tiff).

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filters/include/imgfilter.h"
#include "tests/filters/jpegcodec/JpegTestUtil.h"
#include "tests/filters/pdf/PdfTestUtil.h"

namespace flt::test {
namespace {

using jpeg::test::MaxDifference;

struct Page {
  FltFileInfo info;
  Bytes rows;
};

// Writes the pages as one document; the result of the close.
int WriteDocument(const std::vector<Page>& pages, int commit = 1) {
  FltFileInfo first = pages[0].info;
  FLTHANDLE h = FltOpenFile(&first);
  EXPECT_NE(h, nullptr) << first.error;
  if (!h) return first.error;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      FltFileInfo next = pages[i].info;
      EXPECT_EQ(FltNewPage(h, &next), 0);
      EXPECT_EQ(next.error, 0);
    }
    unsigned done = 0;
    EXPECT_EQ(FltWriteFile(h, pages[i].rows.data(), pages[i].info.height, &done), 0);
    EXPECT_EQ(done, pages[i].info.height);
  }
  return FltCloseFile(h, commit);
}

Page MakePage(const std::string& path, uint32_t w, uint32_t h, uint16_t bits, uint32_t seed = 1) {
  Page p{PdfInfo(path, w, h, bits), {}};
  p.info.jpegQuality = 100;
  p.rows = PdfTestRows(p.info, seed);
  return p;
}

// A tool's standard output; with `to` it goes into that file.
std::string Tool(const std::vector<std::string>& argv, const std::string& to = {}) {
  std::string out;
  EXPECT_TRUE(RunTool(argv, &out)) << argv[0];
  if (!to.empty()) WriteAll(to, Bytes(out.begin(), out.end()));
  return out;
}

void ExpectQpdfClean(const std::string& path) {
  if (!ToolInstalled("qpdf")) return;
  EXPECT_NE(Tool({"qpdf", "--check", path}).find("No syntax or stream encoding errors"), std::string::npos) << path;
}

RgbImage LoadPnm(const std::string& path) {
  RgbImage img;
  const Bytes data = ReadAll(path);
  EXPECT_TRUE(ParsePnm(std::string(data.begin(), data.end()), &img)) << path;
  return img;
}

// Every page at one pixel a point (the pages are 72 dpi). pdftoppm interpolates images scaled by
// less than four, so it draws at 288 dpi and each block of 4 x 4 pixels is read at its centre.
void ExpectRendered(const ScratchDir& dir, const std::string& pdf, const std::vector<Page>& pages) {
  for (size_t i = 0; i < pages.size(); ++i) {
    const FltFileInfo& info = pages[i].info;
    const RgbImage source = RowsToRgb(info, pages[i].rows);
    const bool dct = info.bitCount == 24 || (info.bitCount == 8 && info.palette[1].red == info.palette[1].green &&
                                              info.palette[1].green == info.palette[1].blue);
    const int tolerance = dct ? 3 : 0;
    const std::string n = std::to_string(i + 1);
    if (ToolInstalled("pdftoppm")) {
      const std::string out = dir.File("p" + n);
      Tool({"pdftoppm", "-r", "288", "-aa", "no", "-aaVector", "no", "-f", n, "-l", n, "-singlefile", pdf, out});
      const RgbImage big = LoadPnm(out + ".ppm");
      RgbImage drawn;
      drawn.width = big.width / 4;
      drawn.height = big.height / 4;
      for (uint32_t y = 0; y < drawn.height; ++y)
        for (uint32_t x = 0; x < drawn.width; ++x) {
          const uint8_t* p = &big.rgb[((uint64_t{4} * y + 2) * big.width + 4 * x + 2) * 3];
          drawn.rgb.insert(drawn.rgb.end(), p, p + 3);
        }
      EXPECT_LE(MaxDifference(drawn, source), tolerance) << "pdftoppm page " << n;
    }
    if (ToolInstalled("mutool")) {
      const std::string out = dir.File("m" + n + ".ppm");
      Tool({"mutool", "draw", "-q", "-r", "72", "-A", "0", "-c", "rgb", "-o", out, pdf, n});
      EXPECT_LE(MaxDifference(LoadPnm(out), source), tolerance) << "mutool page " << n;
    }
  }
}

// pdfimages -all: Group 4 streams with the options fax2tiff needs, PNG for Flate pages, JPEG
// files for DCT pages, numbered from 0 in page order.
void ExpectExtracted(const ScratchDir& dir, const std::string& pdf, const std::vector<Page>& pages) {
  if (!ToolInstalled("pdfimages")) return;
  Tool({"pdfimages", "-all", pdf, dir.File("img")});
  for (size_t i = 0; i < pages.size(); ++i) {
    const FltFileInfo& info = pages[i].info;
    const RgbImage source = RowsToRgb(info, pages[i].rows);
    char stem[32];
    std::snprintf(stem, sizeof stem, "img-%03zu", i);
    const std::string base = dir.File(stem);
    if (std::filesystem::exists(base + ".jpg")) {
      if (!ToolInstalled("djpeg")) continue;
      Tool({"djpeg", "-pnm", base + ".jpg"}, base + ".pnm");
      EXPECT_LE(MaxDifference(LoadPnm(base + ".pnm"), source), 3) << stem;
    } else if (std::filesystem::exists(base + ".png")) {
      if (!ToolInstalled("pngtopnm")) continue;
      Tool({"pngtopnm", base + ".png"}, base + ".ppm");
      EXPECT_EQ(MaxDifference(LoadPnm(base + ".ppm"), source), 0) << stem;
    } else if (std::filesystem::exists(base + ".ccitt")) {
      if (!ToolInstalled("fax2tiff") || !ToolInstalled("tifftopnm")) continue;
      const Bytes params = ReadAll(base + ".params");
      std::vector<std::string> argv = {"fax2tiff"};
      std::string text(params.begin(), params.end()), word;
      EXPECT_NE(text.find("-4"), std::string::npos) << text;
      for (char c : text + " ") {
        if (c == ' ' || c == '\n') {
          if (!word.empty()) argv.push_back(word);
          word.clear();
        } else {
          word += c;
        }
      }
      argv.insert(argv.end(), {"-o", base + ".tif", base + ".ccitt"});
      Tool(argv);
      Tool({"tifftopnm", base + ".tif"}, base + ".pbm");
      RgbImage decoded = LoadPnm(base + ".pbm");
      // fax2tiff counts the end-of-block code as one more row, a white one.
      ASSERT_GE(decoded.height, info.height) << stem;
      for (size_t b = source.rgb.size(); b < decoded.rgb.size(); ++b) ASSERT_EQ(decoded.rgb[b], 255) << stem;
      decoded.height = info.height;
      decoded.rgb.resize(source.rgb.size());
      // fax2tiff takes the stream's own colours: a page stored with 0 as black (/BlackIs1 true,
      // which the renderers show as given) comes out as its negative.
      if (info.whiteIsZero == 0)
        for (uint8_t& v : decoded.rgb) v = static_cast<uint8_t>(255 - v);
      EXPECT_EQ(MaxDifference(decoded, source), 0) << stem;
    } else {
      ADD_FAILURE() << "no image for page " << i + 1;
    }
  }
}

TEST(PdfFilter, CannotRead) {
  ScratchDir dir;
  FltFileInfo info = MakeInfo(dir.File("x.pdf"), FLT_TYPE_PDF);
  EXPECT_EQ(FltGetFileInfo(&info), FLT_ERR_PARAM);
  EXPECT_EQ(FltOpenFile(&info), nullptr);
  EXPECT_EQ(info.error, FLT_ERR_PARAM);
  // The plug-in itself, with nothing to go on.
  void* lib = dlopen(PDF_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr);
  auto getInfo = reinterpret_cast<int (*)(FltFileInfo*)>(dlsym(lib, "FltGetFileInfo"));
  auto read = reinterpret_cast<int (*)(FLTHANDLE, uint8_t*, unsigned, unsigned*)>(dlsym(lib, "FltReadFile"));
  ASSERT_TRUE(getInfo && read);
  EXPECT_EQ(getInfo(nullptr), FLT_ERR_PARAM);
  EXPECT_EQ(read(nullptr, nullptr, 0, nullptr), FLT_ERR_PARAM);
  dlclose(lib);
}

TEST(PdfFilter, RecordsAndCallsAreChecked) {
  ScratchDir dir;
  const std::string path = dir.File("a.pdf");
  struct Case {
    const char* what;
    void (*change)(FltFileInfo*);
  } cases[] = {
      {"short record", [](FltFileInfo* i) { i->size = FLT_INFO_MIN_SIZE - 1; }},
      {"reading", [](FltFileInfo* i) { i->flags = 0; }},
      {"other type", [](FltFileInfo* i) { i->type = FLT_TYPE_TIFF_G4_LSB; }},
      {"width 0", [](FltFileInfo* i) { i->width = 0; }},
      {"height 0", [](FltFileInfo* i) { i->height = 0; }},
      {"quality 0", [](FltFileInfo* i) { i->bitCount = 24, i->jpegQuality = 0; }},
  };
  for (const auto& c : cases) {
    FltFileInfo info = PdfInfo(path, 8, 8, 1);
    c.change(&info);
    // A type of another library never reaches this one.
    if (info.type != FLT_TYPE_PDF) {
      void* lib = dlopen(PDF_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
      auto open = reinterpret_cast<FLTHANDLE (*)(FltFileInfo*)>(dlsym(lib, "FltOpenFile"));
      EXPECT_EQ(open(&info), nullptr);
      dlclose(lib);
    } else {
      EXPECT_EQ(FltOpenFile(&info), nullptr) << c.what;
    }
    EXPECT_EQ(info.error, FLT_ERR_PARAM) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
  }
  FltFileInfo nowhere = PdfInfo(dir.File("no/such/folder/x.pdf"), 8, 8, 1);
  EXPECT_EQ(FltOpenFile(&nowhere), nullptr);
  EXPECT_EQ(nowhere.error, FLT_ERR_OPEN);
  // A record of 1418 bytes means quality 75.
  FltFileInfo info = PdfInfo(path, 8, 8, 24);
  info.size = FLT_INFO_MIN_SIZE;
  info.jpegQuality = 0;
  FLTHANDLE h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr) << info.error;
  unsigned done = 7;
  const Bytes rows(24 * 8, 0x80);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 8, nullptr), FLT_ERR_PARAM);
  EXPECT_EQ(FltWriteFile(h, nullptr, 8, &done), FLT_ERR_PARAM);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(FltNewPage(h, nullptr), FLT_ERR_PARAM);
  EXPECT_EQ(FltWriteFile(h, rows.data(), 8, &done), 0);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  ExpectQpdfClean(path);
}

TEST(PdfFilter, OneDocumentAtATime) {
  ScratchDir dir;
  const std::vector<Page> pages = {MakePage(dir.File("first.pdf"), 40, 20, 1)};
  FltFileInfo first = pages[0].info;
  FLTHANDLE h = FltOpenFile(&first);
  ASSERT_NE(h, nullptr);
  FltFileInfo second = PdfInfo(dir.File("second.pdf"), 8, 8, 1);
  EXPECT_EQ(FltOpenFile(&second), nullptr);
  EXPECT_EQ(second.error, FLT_ERR_OPEN);
  EXPECT_FALSE(std::filesystem::exists(dir.File("second.pdf")));
  unsigned done = 0;
  EXPECT_EQ(FltWriteFile(h, pages[0].rows.data(), 20, &done), 0);
  EXPECT_EQ(FltCloseFile(h, 1), 0);
  ExpectQpdfClean(dir.File("first.pdf"));
  ExpectRendered(dir, dir.File("first.pdf"), pages);
  // Closed, the next document may open.
  FltFileInfo third = PdfInfo(dir.File("third.pdf"), 8, 8, 1);
  h = FltOpenFile(&third);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(FltCloseFile(h, 0), 0);
}

TEST(PdfFilter, OnlyCommit1KeepsTheDocument) {
  ScratchDir dir;
  const std::string path = dir.File("c.pdf");
  WriteAll(path, Bytes{'o', 'l', 'd'});
  for (int commit : {0, 2, -1}) {
    EXPECT_EQ(WriteDocument({MakePage(path, 16, 16, 8)}, commit), 0) << commit;
    EXPECT_EQ(ReadAll(path), (Bytes{'o', 'l', 'd'})) << commit;
  }
  std::filesystem::remove(path);
  EXPECT_EQ(WriteDocument({MakePage(path, 16, 16, 8)}, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Nothing is left beside the target either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

// A document of every kind of page, as the tools see it.
TEST(PdfFilter, EveryPageKindMatchesItsSource) {
  ScratchDir dir;
  const std::string pdf = dir.File("all.pdf");
  std::vector<Page> pages = {
      MakePage(pdf, 77, 41, 1),
      MakePage(pdf, 50, 30, 8),
      MakePage(pdf, 45, 37, 24),
      MakePage(pdf, 33, 20, 8, 3),
      MakePage(pdf, 48, 24, 8, 5),
  };
  SetColourPalette(&pages[1].info);
  // The reversed ramp: index 0 is white.
  for (int i = 0; i < 256; ++i) pages[3].info.palette[i] = {uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
  ASSERT_EQ(WriteDocument(pages), 0);
  ExpectQpdfClean(pdf);
  ExpectRendered(dir, pdf, pages);

  if (ToolInstalled("pdfinfo")) {
    const std::string info = Tool({"pdfinfo", pdf});
    EXPECT_NE(info.find("Author:          Veltrane\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Scan (2.1)\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           5\n"), std::string::npos) << info;
    EXPECT_NE(info.find("PDF version:     1.3\n"), std::string::npos) << info;
  }
  ExpectExtracted(dir, pdf, pages);
}

// Rows that come bottom row first, a page stored with 0 as black, an empty page and a page
// narrower than a point: each still shows what it was given.
TEST(PdfFilter, EdgePagesDrawAsGiven) {
  ScratchDir dir;
  const std::string pdf = dir.File("edge.pdf");
  std::vector<Page> pages = {MakePage(pdf, 64, 30, 1), MakePage(pdf, 40, 25, 1, 2), MakePage(pdf, 20, 20, 24),
                             MakePage(pdf, 1, 12, 8)};
  pages[0].info.flags |= FLT_BOTTOM_UP;
  pages[1].info.flags |= FLT_BOTTOM_UP;
  pages[1].info.whiteIsZero = 0;
  pages[2].info.flags |= FLT_BOTTOM_UP;
  pages[3].info.flags |= FLT_BOTTOM_UP;
  pages[3].info.dpi = 400;
  // What the caller hands over, bottom row first.
  std::vector<Page> given = pages;
  for (Page& p : given) {
    const uint64_t line = (uint64_t{p.info.bitCount} * p.info.width + 7) / 8;
    for (uint32_t y = 0; y < p.info.height; ++y)
      std::copy_n(&pages[&p - given.data()].rows[(p.info.height - 1 - y) * line], line, &p.rows[y * line]);
  }
  // The colour page gets no rows at all.
  given[2].info.height = 20;
  FltFileInfo first = given[0].info;
  FLTHANDLE h = FltOpenFile(&first);
  ASSERT_NE(h, nullptr);
  for (size_t i = 0; i < given.size(); ++i) {
    if (i > 0) {
      FltFileInfo next = given[i].info;
      ASSERT_EQ(FltNewPage(h, &next), 0);
    }
    unsigned done = 0;
    if (i != 2) {
      EXPECT_EQ(FltWriteFile(h, given[i].rows.data(), given[i].info.height, &done), 0);
    }
  }
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  ExpectQpdfClean(pdf);
  // The one-column page at 400 dpi is a point wide, not one pixel a point.
  ExpectRendered(dir, pdf, {pages[0], pages[1]});
  if (ToolInstalled("pdfinfo")) {
    const std::string info = Tool({"pdfinfo", "-f", "3", "-l", "4", "-box", pdf});
    EXPECT_NE(info.find("Page    3 MediaBox:      0.00     0.00    20.00     1.00"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    4 MediaBox:      0.00     0.00     1.00     2.00"), std::string::npos) << info;
  }
  // The images hold the rows in the order they came; the empty page one white row.
  given[2].info.height = 1;
  given[2].rows.assign(60, 0xFF);
  ExpectExtracted(dir, pdf, given);
}

TEST(PdfFilter, ThousandAndTwentyFourPages) {
  ScratchDir dir;
  const std::string pdf = dir.File("long.pdf");
  FltFileInfo info = PdfInfo(pdf, 16, 2, 1);
  FLTHANDLE h = FltOpenFile(&info);
  ASSERT_NE(h, nullptr);
  Bytes rows = {0x80, 0x01, 0xFF, 0xFF};
  for (int page = 1; page <= 1024; ++page) {
    if (page > 1) {
      FltFileInfo next = info;
      ASSERT_EQ(FltNewPage(h, &next), 0) << page;
    }
    // The last page is told apart.
    if (page == 1024) rows = {0xF0, 0x0F, 0x00, 0x00};
    unsigned done = 0;
    ASSERT_EQ(FltWriteFile(h, rows.data(), 2, &done), 0);
  }
  FltFileInfo next = info;
  EXPECT_EQ(FltNewPage(h, &next), FLT_ERR_4GB);
  EXPECT_EQ(next.error, FLT_ERR_4GB);
  FltFileInfo shortRecord = info;
  shortRecord.size = 100;
  EXPECT_EQ(FltNewPage(h, &shortRecord), FLT_ERR_PARAM);
  ASSERT_EQ(FltCloseFile(h, 1), 0);
  ExpectQpdfClean(pdf);
  if (ToolInstalled("pdfinfo")) {
    EXPECT_NE(Tool({"pdfinfo", pdf}).find("Pages:           1024\n"), std::string::npos);
  }
  if (ToolInstalled("pdftoppm")) {
    Tool({"pdftoppm", "-r", "288", "-f", "1024", "-l", "1024", "-singlefile", "-mono", pdf, dir.File("last")});
    const RgbImage last = LoadPnm(dir.File("last.pbm"));
    ASSERT_EQ(last.width, 64u);
    ASSERT_EQ(last.height, 8u);
    // Top row: four black pixels, then eight white, then four black.
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(last.rgb[(2 * 64 + 4 * x + 2) * 3], (x < 4 || x >= 12) ? 0 : 255) << x;
  }
}

}  // namespace
}  // namespace flt::test
